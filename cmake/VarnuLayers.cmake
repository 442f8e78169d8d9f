# One static library per layer, each linking only what its layer may use, so that Qt Gui
# below the design system (or Qt Widgets below the views) fails to build; an include from a
# higher or a sibling layer is refused by scripts/check-includes, which the build runs.
#
#   varnu_platform      src/platform minus ui/: Qt Core, D-Bus, QCoro, ICU, fontconfig; libcrypto, libsecret (loaded)
#   varnu_platform_ui   src/platform/ui: the adapters that need Qt Gui (symbols, links, terminal view)
#   varnu_wire          + Qt Network
#   varnu_e2e
#   varnu_attach        + Qt WebSockets
#   varnu_design        src/design minus ui/: + Qt Gui
#   varnu_state         src/state: the app-wide models, beside the design system
#   varnu_feature_<f>   src/features/<f> minus ui/: a feature's models
#   varnu_app_core      src/app minus ui/: the services and start-up, no widget
#   varnu_design_ui     src/design/ui: the design kit's widgets, + Qt Widgets
#   varnu_attach_ui     src/attach/ui, varnu_e2e_ui src/e2e/ui: on the design kit
#   varnu_views_<f>     src/features/<f>/ui: a feature's views
#   varnu_app           src/app/ui: windows, routing, composition
#
# Sources are found by glob per folder; a folder that does not exist yields no library.

set(VARNU_SRC ${CMAKE_SOURCE_DIR}/src)

# The C++ files under each of `dirs` (relative to src/), either without or only the ui/ folders.
function(varnu_sources out mode)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${VARNU_SRC}/${dir}/*.cpp ${VARNU_SRC}/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  if(mode STREQUAL "UI")
    list(FILTER files INCLUDE REGEX "^${VARNU_SRC}/(.+/)?ui/")
  elseif(mode STREQUAL "CORE")
    list(FILTER files EXCLUDE REGEX "^${VARNU_SRC}/(.+/)?ui/")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Makes library `name` from the sources after `pch` (nothing when there are none) with the
# precompiled header set `pch`; links are added afterwards, once every layer exists.
function(varnu_layer name pch)
  if(NOT ARGN)
    return()
  endif()
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${VARNU_SRC})
  target_link_libraries(${name} PUBLIC varnu_flags)
  # Eight files compile as one unit: the headers they share are parsed once. A file-local
  # name therefore meets the names of its batch-mates: name it after what it is.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VARNU_UNITY} UNITY_BUILD_BATCH_SIZE 8)
  # A precompiled header costs about as much as parsing its headers once; it pays from a few
  # translation units on, or at once when the libraries of its kind share one
  # (varnu_pch_holder).
  set(units ${ARGN})
  list(FILTER units INCLUDE REGEX "\\.cpp$")
  list(LENGTH units count)
  if(VARNU_PCH AND TARGET varnu_pch_${pch})
    target_precompile_headers(${name} REUSE_FROM varnu_pch_${pch})
  elseif(count GREATER_EQUAL 4)
    varnu_pch(${name} ${pch})
  endif()
endfunction()

# Links `name` PUBLIC to those of `libs` that exist (a layer folder may not exist yet).
function(varnu_layer_link name)
  if(NOT TARGET ${name})
    return()
  endif()
  set(present)
  foreach(lib ${ARGN})
    if(TARGET ${lib} OR lib MATCHES "::")
      list(APPEND present ${lib})
    endif()
  endforeach()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${present})
  else()
    target_link_libraries(${name} PUBLIC ${present})
  endif()
endfunction()
