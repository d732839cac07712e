/*
 * Turns mouse presses on an image into toggle state, parameter changes or a lock menu. One of the
 * two setup methods runs first and decides whether clicks toggle; after that mouseDown reads the
 * modifiers and either opens the menu or passes the press on to the JUCE button, and mouseUp lets
 * a push button or momentary state drop back after a short delay. The toggle state alone selects
 * the painted image. Menu choices change the lock members here before a message is posted to the
 * owner.
 */
#include "MarlithButton.h"

#include "ParameterLockMenu.h"

namespace marlith
{

namespace
{
    // The result is used as a divisor for the image size, so 0 must not get through; 0, 4 or -2
    // all give 1.
    int validImageScale (int scale)
    {
        return scale >= 1 && scale <= 3 ? scale : 1;
    }

    bool isMenuPress (juce::ModifierKeys mods)
    {
        return mods.isRightButtonDown() || mods.isCtrlDown();
    }
}

MarlithButton::MarlithButton()
    : juce::ImageButton (juce::String())
{
    ParameterLockMenu::setUpLockIcon (*this, lockIcon);
    lockMenu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

MarlithButton::~MarlithButton()
{
    lockMenu.setLookAndFeel (nullptr);
}

//==============================================================================
void MarlithButton::setButtonImages (const juce::Image& normal, const juce::Image& down, float opacity)
{
    // The empty hover image makes JUCE fall back to the normal one, and the threshold of 0 at the
    // end keeps transparent pixels clickable.
    const auto noOverlay = juce::Colours::transparentBlack;
    setImages (true, true, true,
               normal, opacity, noOverlay,
               juce::Image(), opacity, noOverlay,
               down, opacity, noOverlay,
               0.0f);

    imageOpacity = opacity;
    imageWidth = normal.getWidth();
    imageHeight = normal.getHeight();
}

void MarlithButton::setupWithParameter (juce::AudioProcessorParameter* newParameter,
                                        const juce::Image& normal, const juce::Image& down)
{
    // The top-right corner of the 912-pixel-wide window; owners that want another place move it.
    setBounds (869, 25, 50, 50);
    setButtonImages (normal, down, 1.0f);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);

    parameter = newParameter;

    if (parameter != nullptr)
    {
        // Without a parameter the lock setting stays as it was. A value of exactly 0.5 counts as
        // off.
        lockEnabled = true;
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
        setTitle (parameter->getName (50));
    }

    // imageScale is a public member and may have been written directly, so it is checked again
    // before dividing. The image call has just set the full pixel size, which is now reduced: a
    // 100-pixel image at scale 2 gives a 50-pixel button.
    imageScale = validImageScale (imageScale);
    setBounds (getX(), getY(), imageWidth / imageScale, imageHeight / imageScale);
    lockMenu.setLookAndFeel (&getLookAndFeel());
}

void MarlithButton::setupImages (const juce::Image& normal, const juce::Image& down, int x, int y,
                                 juce::Button::Listener* listener)
{
    // The 50 by 50 size lasts only until the next call, which resizes to a valid normal image in
    // full pixels. The image scale is not applied here, so setImageScale has to come afterwards.
    setBounds (x, y, 50, 50);
    setButtonImages (normal, down, 1.0f);

    if (listener != nullptr)
        addListener (listener);   // a listener already registered is not added twice

    setClickingTogglesState (false);
    setTriggeredOnMouseDown (true);
}

void MarlithButton::setImageScale (int scale)
{
    imageScale = validImageScale (scale);
    setBounds (getX(), getY(), imageWidth / imageScale, imageHeight / imageScale);
}

void MarlithButton::setLockEnabled (bool shouldBeEnabled)
{
    lockEnabled = shouldBeEnabled;

    if (! lockEnabled)
    {
        locked = true;
        lockIcon.setVisible (false);
    }
}

void MarlithButton::updateFromParameter()
{
    // No notification is sent, so a change that came from the parameter is not reported to the
    // button listeners as a click.
    if (parameter != nullptr)
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
}

juce::Image MarlithButton::getCurrentImage() const
{
    return getToggleState() ? getDownImage() : getNormalImage();
}

//==============================================================================
void MarlithButton::buildLockMenu()
{
    // The menu object is reused for each press, so old items go first; with locking off it stays
    // empty.
    lockMenu.clear();

    if (lockEnabled)
        ParameterLockMenu::addItems (lockMenu, locked, findColour (juce::Label::textColourId));
}

void MarlithButton::handleLockMenuResult (int itemId)
{
    switch (itemId)
    {
        case ParameterLockMenu::lockItem:
            locked = true;

            if (lockEnabled)
                lockIcon.setVisible (true);

            sendActionMessage ("LockParameterUpdate");
            break;

        case ParameterLockMenu::unlockItem:
            // With locking enabled this clears the lock; with locking off it keeps the button
            // locked.
            locked = ! lockEnabled;

            if (lockEnabled)
                lockIcon.setVisible (false);

            sendActionMessage ("LockParameterUpdate");
            break;

        case ParameterLockMenu::lockAllItem:    sendActionMessage ("LockParameterAll"); break;
        case ParameterLockMenu::unlockAllItem:  sendActionMessage ("unLockParameterAll"); break;
        default: break;
    }
}

void MarlithButton::showLockMenu()
{
    ParameterLockMenu::showAtMouse (lockMenu, *this, menuOnGrandparent != 0,
                                    [this] (int result) { handleLockMenuResult (result); });
}

void MarlithButton::setParameterInGesture (float value)
{
    // The host gets each change as a complete gesture, which it needs to record automation
    // properly. Callers check the parameter for null, and the value is normalised, 0 to 1.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

//==============================================================================
void MarlithButton::mouseDown (const juce::MouseEvent& e)
{
    auto mods = readModifiers();

    if (swapMouseButtons)
        mods = swappedMouseButtons (mods);

    // Returning before the base class sees the press means that opening the menu never clicks or
    // toggles the button.
    if (isMenuPress (mods))
    {
        if (lockEnabled)
        {
            buildLockMenu();
            showLockMenu();
        }

        return;
    }

    // A push button shows its down image while pressed.
    if (! getClickingTogglesState())
        setToggleState (true, juce::dontSendNotification);

    // The press is a whole gesture of its own; the return to 0 follows as a second one from
    // mouseUp.
    if (momentary)
    {
        setToggleState (true, juce::dontSendNotification);

        if (parameter != nullptr)
            setParameterInGesture (1.0f);
    }

    juce::ImageButton::mouseDown (e);
}

void MarlithButton::mouseUp (const juce::MouseEvent& e)
{
    if (! isMenuPress (readModifiers()))
    {
        // The 80 ms delay keeps the down image visible even after a very quick click;
        // timerCallback then restores the normal one.
        if (! getClickingTogglesState())
            startTimer (80);

        if (momentary)
        {
            // The button may be deleted during the 100 ms, hence the safe pointer. It is tested
            // again after setToggleState, because that call runs listeners, which could delete the
            // button too.
            juce::Timer::callAfterDelay (100, [safeThis = juce::Component::SafePointer<MarlithButton> (this)]
            {
                if (safeThis == nullptr)
                    return;

                safeThis->setToggleState (false, juce::sendNotification);

                if (safeThis != nullptr && safeThis->parameter != nullptr)
                    safeThis->setParameterInGesture (0.0f);
            });
        }
    }

    juce::ImageButton::mouseUp (e);
}

void MarlithButton::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Only an enabled switch answers the wheel: a push button would fire its action, and a
    // disabled control must not change. Everything else goes on to the parent (scrolling).
    if (! getClickingTogglesState() || ! isEnabled())
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // Movements within 0.01 are ignored. Up or left switches on, down or right switches off, so
    // further notches in the same direction change nothing and send nothing.
    if (wheel.deltaY > 0.01f || wheel.deltaX < -0.01f)
        setToggleState (true, juce::sendNotification);
    else if (wheel.deltaY < -0.01f || wheel.deltaX > 0.01f)
        setToggleState (false, juce::sendNotification);
}

void MarlithButton::lookAndFeelChanged()
{
    juce::ImageButton::lookAndFeelChanged();
    // A popup menu is not a component and inherits no look-and-feel, so a new one has to be handed
    // on.
    lockMenu.setLookAndFeel (&getLookAndFeel());
}

void MarlithButton::paintButton (juce::Graphics& g, bool, bool)
{
    // The highlighted and down flags are ignored. A 100 by 50 image in a 50 by 50 button is drawn
    // 50 by 25, centred vertically.
    const auto image = getCurrentImage();

    if (! image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Scaled to fit the button, proportions kept and centred, as the image button places it.
    const auto area = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                          .appliedTo (image.getBounds(), getLocalBounds());

    auto imageToDraw = image;
    getLookAndFeel().drawImageButton (g, &imageToDraw, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      juce::Colours::transparentBlack, imageOpacity, *this);
}

void MarlithButton::timerCallback()
{
    setToggleState (false, juce::dontSendNotification);
    // Stopping here makes the repeating JUCE timer fire once for each release.
    stopTimer();
}

} // namespace marlith
