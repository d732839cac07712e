#pragma once

// The one table of the editor's geometry. The art generator draws panels, labels and film
// strips from it and the main window places its widgets from it, so the art and the widgets
// line up by construction. Plain data only: the generator builds before the shared code.

#include <array>
#include <cstdint>
#include <string_view>

namespace layout
{

struct Box
{
    int x = 0, y = 0, w = 0, h = 0;

    constexpr int right() const noexcept   { return x + w; }
    constexpr int bottom() const noexcept  { return y + h; }
    constexpr int centreX() const noexcept { return x + w / 2; }
};

inline constexpr int designWidth = 912;
inline constexpr int designHeight = 672;
inline constexpr int numDrums = 5;
inline constexpr int framesPerStrip = 65;

/** How a knob's film strip is drawn: the short pan strips light their arc from the centre. */
enum class KnobStyle { pan, drum, master };

struct KnobSpec
{
    std::string_view label;   // printed on the panel under (or inside) the knob
    int parameterIndex;
    Box bounds;               // one film-strip frame, in window pixels
    int cacheSlot;
    KnobStyle style;
};

// The knobs in the window's list order: per drum Pan, Decay, Pitch, Volume, then the master.
inline constexpr std::array<KnobSpec, 26> knobs { {
    { "PAN",       1, {  44,  87, 107,  34 },  2, KnobStyle::pan },
    { "DECAY",     3, {  49, 129,  96,  78 },  4, KnobStyle::drum },
    { "PITCH",     2, {  48, 236, 101,  78 },  3, KnobStyle::drum },
    { "VOLUME",    0, {  43, 339, 102,  78 },  1, KnobStyle::drum },
    { "PAN",       6, { 164,  87, 109,  34 },  6, KnobStyle::pan },
    { "DECAY",     8, { 173, 129,  93,  78 },  8, KnobStyle::drum },
    { "PITCH",     7, { 166, 236, 104,  78 },  7, KnobStyle::drum },
    { "VOLUME",    5, { 166, 339, 101,  78 },  5, KnobStyle::drum },
    { "PAN",      11, { 282,  87, 109,  34 }, 10, KnobStyle::pan },
    { "DECAY",    13, { 286, 129, 101,  78 }, 12, KnobStyle::drum },
    { "PITCH",    12, { 285, 236, 103,  78 }, 11, KnobStyle::drum },
    { "VOLUME",   10, { 286, 339, 103,  78 },  9, KnobStyle::drum },
    { "PAN",      16, { 400,  87, 109,  34 }, 14, KnobStyle::pan },
    { "DECAY",    18, { 402, 129, 110,  78 }, 16, KnobStyle::drum },
    { "PITCH",    17, { 401, 236, 111,  78 }, 15, KnobStyle::drum },
    { "VOLUME",   15, { 404, 339, 104,  78 }, 13, KnobStyle::drum },
    { "PAN",      21, { 526,  87, 107,  33 }, 18, KnobStyle::pan },
    { "DECAY",    23, { 527, 129, 102,  78 }, 20, KnobStyle::drum },
    { "PITCH",    22, { 525, 236, 102,  78 }, 19, KnobStyle::drum },
    { "VOLUME",   20, { 525, 339, 101,  78 }, 17, KnobStyle::drum },
    { "CUTOFF",   25, { 646,  86, 103,  93 }, 21, KnobStyle::master },
    { "RESONANCE",26, { 756,  86, 104,  93 }, 22, KnobStyle::master },
    { "COMPRESSOR",29,{ 647, 326,  99,  93 }, 23, KnobStyle::master },
    { "DRIVE",    27, { 646, 226, 105,  93 }, 24, KnobStyle::master },
    { "REVERB",   28, { 756, 224, 113, 103 }, 25, KnobStyle::master },
    { "GAIN",     30, { 759, 326, 100,  93 }, 26, KnobStyle::master },
} };

inline constexpr std::array<std::string_view, numDrums> drumTitles { "KICK", "SNARE", "HI HAT 1", "HI HAT 2", "CYMBAL" };

// Image cache slots of the sequencer and row-control images: each pair is on, then off.
inline constexpr int backgroundSlot = 0;
inline constexpr int powerOnSlot = 27, powerOffSlot = 28;
inline constexpr int runOnSlot = 29, runOffSlot = 30;
inline constexpr int markerSlot = 41;
inline constexpr int glyphSlot = 42;
inline constexpr int numCacheSlots = 43;

inline constexpr Box powerButton { 15, 459, 75, 52 };
inline constexpr Box runButton { 91, 460, 50, 50 };
inline constexpr Box marker { 766, 407, 2, 1 };

/** The per-drum controls left and right of the step grid; drum d sits on rowY (d). */
enum class RowControl { mute, solo, randomCycle, randomize, clear };

struct RowControlSpec
{
    RowControl kind;
    int x;
    int width, height;   // the image size; the button takes it
    int onSlot, offSlot;
    std::string_view tooltip;
};

inline constexpr std::array<RowControlSpec, 5> rowControls { {
    { RowControl::mute,        99, 16, 15, 31, 32, "Mute" },
    { RowControl::solo,       121, 16, 15, 33, 34, "Solo" },
    { RowControl::randomCycle,799, 21, 15, 37, 38, "Randomize at every cycle" },
    { RowControl::randomize,  828, 24, 15, 35, 36, "Randomize" },
    { RowControl::clear,      859, 21, 15, 39, 40, "Clear track" },
} };

constexpr int rowY (int drum) noexcept   { return 620 - 20 * drum; }

// Sequencer area.
inline constexpr Box sequencerGrid { 146, 496, 645, 145 };
inline constexpr Box stepsStrip { 144, 519, 645, 20 };
inline constexpr Box patternsLabel { 158, 477, 85, 14 };
inline constexpr Box tempoLabel { 257, 477, 85, 14 };
inline constexpr Box patternsButton { 160, 476, 85, 20 };
inline constexpr Box tempoButton { 259, 476, 85, 20 };
inline constexpr Box dragDropMidi { 354, 467, 55, 35 };
inline constexpr std::uint32_t labelColour = 0xffb5bac0;

/** Step button i of grid row r (Kick = 0 is the bottom row), in grid coordinates. */
constexpr Box gridStep (int row, int step) noexcept   { return { 2 + 20 * step, 122 - 20 * row, 19, 19 }; }

/** Number button i of the step strip, in strip coordinates. */
constexpr Box stripNumber (int step) noexcept         { return { 4 + 20 * step, 0, 19, 16 }; }

// Top bar. Its images are drawn at twice their size; the buttons show them at half.
inline constexpr Box logoArea { 28, 25, 230, 46 };
inline constexpr Box presetBarBox { 321, 21, 322, 29 };
inline constexpr Box optionsBarBox { 804, 21, 92, 29 };
inline constexpr int topBarImageScale = 2;

struct TopBarButtonSpec
{
    std::string_view title;
    int x, y;            // x of the three preset actions is taken after the preset box
    int normalImage, downImage;
};

// Entries 1 to 7 of the top bar; entry 0 is the logo area and entry 8 the bypass switch.
inline constexpr std::array<TopBarButtonSpec, 7> topBarButtons { {
    { "Prev Preset",   323, 22,  1,  0 },
    { "Next Preset",   323, 36,  3,  2 },
    { "Save Preset",     1, 22,  5,  4 },
    { "Delete Preset",  33, 22,  7,  6 },
    { "Randomizer",     65, 22,  9,  8 },
    { "Notifications", 809, 25, 11, 10 },
    { "Options",       839, 25, 13, 12 },
} };

inline constexpr Box presetBox { 344, 22, 202, 25 };
inline constexpr Box bypassButton { 869, 25, 20, 20 };
inline constexpr int bypassNormalImage = 14, bypassDownImage = 15;

/** The sixteen top-bar images by entry: even entries bright, odd ones dimmed. */
inline constexpr std::array<std::string_view, 16> topBarImageNames { {
    "qx41_top_previous", "qx41_top_previous_dim", "qx41_top_next", "qx41_top_next_dim",
    "qx41_top_save", "qx41_top_save_dim", "qx41_top_delete", "qx41_top_delete_dim",
    "qx41_top_randomize", "qx41_top_randomize_dim", "qx41_top_bell", "qx41_top_bell_dim",
    "qx41_top_options", "qx41_top_options_dim", "qx41_top_power", "qx41_top_power_dim",
} };

} // namespace layout

namespace layout
{

/** Names of the image cache's 43 images, by slot; the build embeds "<name>.png". */
inline constexpr std::array<std::string_view, numCacheSlots> cacheImageNames { {
    "qx41_background",
    "qx41_knob_kick_volume", "qx41_knob_kick_pan", "qx41_knob_kick_pitch", "qx41_knob_kick_decay",
    "qx41_knob_snare_volume", "qx41_knob_snare_pan", "qx41_knob_snare_pitch", "qx41_knob_snare_decay",
    "qx41_knob_hihat1_volume", "qx41_knob_hihat1_pan", "qx41_knob_hihat1_pitch", "qx41_knob_hihat1_decay",
    "qx41_knob_hihat2_volume", "qx41_knob_hihat2_pan", "qx41_knob_hihat2_pitch", "qx41_knob_hihat2_decay",
    "qx41_knob_cymbal_volume", "qx41_knob_cymbal_pan", "qx41_knob_cymbal_pitch", "qx41_knob_cymbal_decay",
    "qx41_knob_filter_cutoff", "qx41_knob_filter_resonance", "qx41_knob_compressor", "qx41_knob_drive",
    "qx41_knob_reverb", "qx41_knob_master_gain",
    "qx41_power_on", "qx41_power_off", "qx41_run_on", "qx41_run_off",
    "qx41_mute_on", "qx41_mute_off", "qx41_solo_on", "qx41_solo_off",
    "qx41_randomize_on", "qx41_randomize_off", "qx41_random_cycle_on", "qx41_random_cycle_off",
    "qx41_clear_on", "qx41_clear_off",
    "qx41_marker", "qx41_glyph",
} };

} // namespace layout
