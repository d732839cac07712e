# Warning flags for our own code, applied through an interface target.
add_library(qx41_warnings INTERFACE)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(qx41_warnings INTERFACE
        $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual
            -Wreorder -Wsign-compare -Wunused-parameter -Wno-missing-field-initializers>)
endif()
