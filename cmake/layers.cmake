# Who may use whom. Every folder of src/ is a library of its own
# (trovik_<folder>) that links only the folders named for it here, and the
# include check (cmake/check_layers.cmake, run by the tests) fails on an
# #include of any other folder. docs/ARCHITECTURE.md shows the same table;
# the check compares the two.
set(TROVIK_LAYERS text files settings programmer image settings_file platform sim actions
    resources framework cli ui)
set(TROVIK_USES_text "")
set(TROVIK_USES_files text)
set(TROVIK_USES_settings text)
set(TROVIK_USES_programmer text)
set(TROVIK_USES_image text files settings programmer)
set(TROVIK_USES_settings_file text files settings programmer image)
set(TROVIK_USES_platform text files settings programmer)
set(TROVIK_USES_sim text files programmer image)
set(TROVIK_USES_actions text files settings programmer image settings_file platform sim)
set(TROVIK_USES_resources text settings)
set(TROVIK_USES_framework text resources)
set(TROVIK_USES_cli text files settings image settings_file platform actions)
set(TROVIK_USES_ui text files settings image settings_file platform actions resources framework)

# trovik_layer(<folder> [OBJECT] sources...): the folder's library, linked
# with the libraries of the folders it may use.
function(trovik_layer folder)
  cmake_parse_arguments(ARG "OBJECT" "" "" ${ARGN})
  set(kind STATIC)
  if(ARG_OBJECT)
    set(kind OBJECT)
  endif()
  add_library(trovik_${folder} ${kind} ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(trovik_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(used IN LISTS TROVIK_USES_${folder})
    target_link_libraries(trovik_${folder} PUBLIC trovik_${used})
  endforeach()
  trovik_warnings(trovik_${folder})
endfunction()
