#pragma once

#include <juce_core/juce_core.h>

/** Stored texts full of character references, as a damaged or hostile project, preset or
    settings file may hold them, and the time each parser of stored data takes on them. */
namespace qx41bench
{
    /** A host chunk (JUCE's binary XML wrapper around our settings element) of about
        `bytes` bytes whose attribute values are written as character references. */
    juce::MemoryBlock entityHeavyState (size_t bytes);

    /** A preset file's text of about `bytes` bytes, written the same way. */
    juce::String entityHeavyPreset (size_t bytes);

    /** A product settings file's text of about `bytes` bytes, written the same way. */
    juce::String entityHeavySettings (size_t bytes);

    /** Prints the parse times of the three texts at 1 MB. */
    void printStoredTextFigures();

    /** Writes the three texts at `bytes` bytes as seeds into the fuzz corpus folders under
        `corpusRoot`; false when a file cannot be written. */
    bool writeStoredTextSeeds (const juce::File& corpusRoot, size_t bytes);
}
