#pragma once

/** Prints the news feed's figures: destroying a feed while its request hangs, and processor
    construction and destruction while the feed waits on a silent server. */
void runFeedBenchmarks();
