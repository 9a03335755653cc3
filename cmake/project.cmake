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
