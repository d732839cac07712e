# JUCE's VST2 code includes <pluginterfaces/vst2.x/aeffect.h> and friends. Debian's fst-dev
# ships a free VST2 API as <pluginterfaces/fst/fst.h>; these generated forwarding headers make
# it visible under the expected names. vstfxstore.h declares the documented bank layout that
# JUCE's VST3 wrapper writes around the state when it replaces a VST2 plug-in.

find_path(QX41_FST_INCLUDE_DIR pluginterfaces/fst/fst.h)

if(NOT QX41_FST_INCLUDE_DIR)
    message(FATAL_ERROR "pluginterfaces/fst/fst.h not found: install Debian's fst-dev package")
endif()

set(QX41_VST2_COMPAT_DIR "${CMAKE_BINARY_DIR}/vst2-compat")

file(WRITE "${QX41_VST2_COMPAT_DIR}/pluginterfaces/vst2.x/aeffect.h"
"#pragma once\n#include <pluginterfaces/fst/aeffect.h>\n")

file(WRITE "${QX41_VST2_COMPAT_DIR}/pluginterfaces/vst2.x/aeffectx.h"
"#pragma once\n#include <pluginterfaces/fst/aeffectx.h>\n")

file(WRITE "${QX41_VST2_COMPAT_DIR}/pluginterfaces/vst2.x/vstfxstore.h"
"#pragma once
// Bank chunk layout of VST2 state files: all fields big-endian on disk.
#include <stdint.h>

struct fxBank
{
    int32_t chunkMagic;     // 'CcnK'
    int32_t byteSize;       // size of the rest of the chunk
    int32_t fxMagic;        // 'FxBk' for regular banks, 'FBCh' for opaque chunks
    int32_t version;
    int32_t fxID;           // unique plug-in ID
    int32_t fxVersion;
    int32_t numPrograms;
    char future[128];

    union
    {
        struct
        {
            int32_t size;
            char chunk[8];  // variable length
        } data;
    } content;
};
")
