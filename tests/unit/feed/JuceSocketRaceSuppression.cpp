// The thread sanitizer and JUCE's own Linux socket code. Cancelling a web stream from another
// thread, as the feed's destructor does, sets the stream's end flags and shuts and closes its
// socket under JUCE's locks, while the reading thread tests the flags and the socket number
// without them. JUCE means cancel to be called that way; what wakes the reader is the socket's
// shutdown. Only races inside that socket code are left out of the reports.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:juce::WebInputStream::Pimpl::\n";
}
