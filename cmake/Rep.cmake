# Helpers shared by every folder of the build.

# A folder not started yet is left out; a folder with sources must build: without its
# CMakeLists.txt the configuration fails instead of dropping the subsystem.
function(rep_optional_subdirectory dir)
  set(path ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(EXISTS ${path}/CMakeLists.txt)
    add_subdirectory(${dir})
  elseif(EXISTS ${path})
    file(GLOB sources ${path}/*.cpp ${path}/*.h)
    if(sources)
      message(FATAL_ERROR "${dir} holds sources but no CMakeLists.txt: the subsystem would be left out")
    endif()
  endif()
endfunction()

# rep_core_library(NAME [DEPS ...]): static library rep_NAME from the .cpp/.h files of the
# current folder (not its ui/ subfolder). Core libraries link Qt Core, never Widgets.
function(rep_core_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(rep_${name} STATIC ${srcs})
  target_include_directories(rep_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(rep_${name} PUBLIC Qt6::Core ${ARG_DEPS})
endfunction()

# rep_ui_library(NAME [DEPS ...]): the windows of one subsystem, rep_NAME_ui.
function(rep_ui_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(rep_${name}_ui STATIC ${srcs})
  set_target_properties(rep_${name}_ui PROPERTIES AUTOUIC ON AUTORCC ON)
  target_include_directories(rep_${name}_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(rep_${name}_ui PUBLIC rep_${name} Qt6::Widgets ${ARG_DEPS})
  target_precompile_headers(rep_${name}_ui PRIVATE <QtWidgets>)
endfunction()

# rep_gtest(NAME [DEPS ...] [GUI]): one test executable from the .cpp files of the current folder.
# The test main() sets the offscreen platform, a forced online state and no echo services,
# so tests need no display and never leave the machine.
function(rep_gtest name)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE rep_testsupport_gui)
  else()
    target_link_libraries(${name} PRIVATE rep_testsupport)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "REP_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
