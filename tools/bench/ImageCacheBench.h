#pragma once

/** Prints the image cache's figures: decode time, a full re-tone pass on the cache's thread,
    the re-tone arithmetic alone, and the memory the images take in a process. */
void printImageCacheFigures();
