# Included into the project by scripts/fuzz (CMAKE_PROJECT_INCLUDE): adds one
# libFuzzer executable per fuzz/*.cpp, linked like the game, once the engine
# targets exist.
function(vo_add_fuzzers)
  file(GLOB sources ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE vo_engine)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vo_add_fuzzers)
