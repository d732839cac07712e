# Warning flags for our own sources. They are set on the source files rather than on the
# targets, because JUCE compiles its module sources inside our targets and those are not ours
# to fix.
set(QX41_WARNING_FLAGS -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual -Wreorder
    -Wsign-compare -Wunused-parameter -Wno-missing-field-initializers)

function(qx41_enable_warnings)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${QX41_WARNING_FLAGS}")
    endif()
endfunction()
