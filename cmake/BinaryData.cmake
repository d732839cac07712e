# Embeds files as JUCE binary data, like juce_add_binary_data, but for files that are
# produced during the build: they are DEPENDS of the generating command, so a change to a
# generated file regenerates the sources.
function(qx41_add_binary_data target)
    cmake_parse_arguments(ARG "" "NAMESPACE;HEADER_NAME" "SOURCES" ${ARGN})

    list(LENGTH ARG_SOURCES count)
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/binarydata_${target}")
    file(MAKE_DIRECTORY "${out_dir}")

    set(outputs "${out_dir}/${ARG_HEADER_NAME}")
    foreach(index RANGE 1 ${count})
        list(APPEND outputs "${out_dir}/BinaryData${index}.cpp")
    endforeach()

    string(REPLACE ";" "\n" file_list "${ARG_SOURCES}")
    set(list_file "${out_dir}/input_file_list")
    file(WRITE "${list_file}" "${file_list}\n")

    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata "${ARG_NAMESPACE}" "${ARG_HEADER_NAME}" "${out_dir}" "${list_file}"
        DEPENDS ${ARG_SOURCES} "${list_file}"
        COMMENT "Embedding binary data for ${target}"
        VERBATIM)

    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} PUBLIC "${out_dir}")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
