#pragma once

/** Prints the editor's figures: the time to open it (first in the process, decoding the shared
    images, and warm), and the processor time an idle open editor takes. Needs a display. */
void printEditorFigures();
