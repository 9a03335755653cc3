# Shared build helpers.

# demo_add_tests(NAME SOURCES a_test.cpp ... LIBS lib ...)
# One GoogleTest executable per folder, run by CTest from the source root so that
# tests can name ../shared/fixtures. Tests see SHARED_DIR and SOURCE_DIR as macros.
function(demo_add_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SHARED_DIR="${SHARED_DIR}" SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endfunction()

# demo_embed(TARGET SYMBOL FILE [DEPENDS ...])
# Turns a generated binary file into a C++ array `extern const unsigned char SYMBOL[]`
# with `extern const std::size_t SYMBOL_size`, compiled into TARGET. The declaration
# header is generated/embedded/SYMBOL.h.
function(demo_embed target symbol file)
  cmake_parse_arguments(E "" "" "DEPENDS" ${ARGN})
  set(out_cpp ${CMAKE_BINARY_DIR}/generated/embedded/${symbol}.cpp)
  set(out_h ${CMAKE_BINARY_DIR}/generated/embedded/${symbol}.h)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/embedded)
  add_custom_command(OUTPUT ${out_cpp} ${out_h}
    COMMAND embed ${file} ${symbol} ${out_cpp} ${out_h}
    DEPENDS embed ${file} ${E_DEPENDS}
    COMMENT "Embedding ${symbol}")
  target_sources(${target} PRIVATE ${out_cpp} ${out_h})
endfunction()

# demo_generated_data(TOOL LIBRARY OUT_DIR SYMBOLS sym ... [COMMENT text])
# For a generator with the tools/generator command line (TOOL OUT_DIR writes OUT_DIR/<sym>.bin,
# TOOL --preview DIR writes PNGs): runs it at build time, embeds each piece into the static
# library LIBRARY, and adds the target TOOL_preview (not built by default) that writes the
# previews to BUILD/preview/TOOL.
function(demo_generated_data tool library out_dir)
  cmake_parse_arguments(G "" "COMMENT" "SYMBOLS" ${ARGN})
  set(files)
  foreach(symbol ${G_SYMBOLS})
    list(APPEND files ${out_dir}/${symbol}.bin)
  endforeach()
  add_custom_command(OUTPUT ${files}
    COMMAND ${tool} ${out_dir}
    DEPENDS ${tool}
    COMMENT "${G_COMMENT}")
  add_library(${library} STATIC)
  target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  foreach(symbol ${G_SYMBOLS})
    demo_embed(${library} ${symbol} ${out_dir}/${symbol}.bin)
  endforeach()
  add_custom_target(${tool}_preview
    COMMAND ${tool} --preview ${CMAKE_BINARY_DIR}/preview/${tool}
    DEPENDS ${tool}
    COMMENT "Writing previews of ${tool}'s pieces to ${CMAKE_BINARY_DIR}/preview/${tool}")
endfunction()
