# Which library a source file goes into, decided by what it includes.
#
# velko_core links Qt Core, Qt Sql and SQLite and nothing else, so that the
# command line, the tests of the data layer and the benchmarks can use the
# program's logic without a display.  A file belongs there when everything it
# includes -- directly or through the project's own headers -- is the
# standard library (or the system's C headers), Qt Core, Qt Sql, sqlite3.h or
# another core file.  A file goes to velko_widgets when it reaches a Qt header
# of any other module, a generated form header (ui_*.h), or a widgets file, or
# when it has a form (a .ui file of the same name).  A header whose own .cpp
# needs the widgets goes with it: what it declares is only defined there.
#
# Which module a <QFoo> header belongs to is read off the Qt installation (the
# include directories of Qt6::Core and Qt6::Sql), never from a list kept here.
#
# velko_sort_sources(<core-var> <widgets-var> DIRS <folder>...
#                    [WIDGET_RESOURCES <file.qrc>...])
#   Globs the .cpp, .h and .ui files of the folders (a new file needs no edit
#   here) and sets the two variables in the caller.  main.cpp is the program's
#   own and goes into neither.  Every file read is a configure dependency, so
#   an edited include list sorts the file again at the next build.
#   A resource file compiled into the widgets library is a dependency that no
#   #include shows: a file that loads it by Q_INIT_RESOURCE(<name>) calls a
#   function defined there, so it goes to the widgets library too.
#   -DVELKO_EXPLAIN_SOURCE_SETS=ON prints each file's library and why.

# The directories holding the headers of the Qt modules the core may use.
function(_velko_core_qt_dirs out)
  set(dirs)
  foreach(target Qt6::Core Qt6::Sql)
    get_target_property(found ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT found)
      message(FATAL_ERROR "SourceSets: ${target} names no include directories; cannot tell its headers")
    endif()
    string(REGEX REPLACE "\\$<BUILD_INTERFACE:([^>]*)>" "\\1" found "${found}")
    string(GENEX_STRIP "${found}" found)
    list(APPEND dirs ${found})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# True in `out` when the Qt header `name` (QFoo or QtModule/QFoo) is one of the
# core modules'.  The modules' common parent directory is among the include
# directories, so "QtWidgets/QWidget" would be found there too: a header named
# with its module counts only when that module's own directory is listed.
function(_velko_qt_header_is_core name dirs out)
  set(${out} FALSE PARENT_SCOPE)
  set(module_dirs)
  foreach(dir ${dirs})
    get_filename_component(base ${dir} NAME)
    list(APPEND module_dirs ${base})
  endforeach()
  if(name MATCHES "^([^/]+)/")
    if(NOT CMAKE_MATCH_1 IN_LIST module_dirs)
      return()
    endif()
  endif()
  foreach(dir ${dirs})
    if(EXISTS "${dir}/${name}" AND NOT IS_DIRECTORY "${dir}/${name}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(velko_sort_sources core_var widgets_var)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DIRS;WIDGET_RESOURCES")
  set(widget_resources)
  foreach(qrc ${arg_WIDGET_RESOURCES})
    get_filename_component(name ${qrc} NAME_WE)
    list(APPEND widget_resources ${name})
  endforeach()
  _velko_core_qt_dirs(qt_core_dirs)

  set(listed)
  foreach(dir ${arg_DIRS})
    file(GLOB found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.ui)
    foreach(f ${found})
      get_filename_component(name ${f} NAME)
      if(NOT name STREQUAL "main.cpp")
        list(APPEND listed ${f})
      endif()
    endforeach()
  endforeach()

  # Read every listed file and every project header they reach.  For each
  # file: the project files it depends on, and the first reason it needs the
  # widgets, if it has one of its own.
  set(queue ${listed})
  set(scanned)
  set(qt_core_seen)
  set(qt_other_seen)
  while(queue)
    list(POP_FRONT queue f)
    if(f IN_LIST scanned)
      continue()
    endif()
    list(APPEND scanned ${f})
    string(MAKE_C_IDENTIFIER "${f}" id)
    set(deps_${id})
    set(why_${id})
    get_filename_component(folder ${f} DIRECTORY)
    get_filename_component(stem ${f} NAME_WE)
    get_filename_component(ext ${f} LAST_EXT)
    if(ext STREQUAL ".ui")
      set(why_${id} "is a form")
      continue()
    endif()
    if(EXISTS ${folder}/${stem}.ui)
      set(why_${id} "has the form ${stem}.ui")
    endif()
    # A header depends on what its own .cpp needs.
    if(ext STREQUAL ".h" AND EXISTS ${folder}/${stem}.cpp)
      list(APPEND deps_${id} ${folder}/${stem}.cpp)
      list(APPEND queue ${folder}/${stem}.cpp)
    endif()
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]|Q_INIT_RESOURCE")
    foreach(line ${lines})
      if(line MATCHES "Q_INIT_RESOURCE[ \t]*\\([ \t]*([A-Za-z0-9_]+)")
        if(CMAKE_MATCH_1 IN_LIST widget_resources AND NOT why_${id})
          set(why_${id} "loads the widgets library's resource ${CMAKE_MATCH_1}")
        endif()
        continue()
      endif()
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(quote ${CMAKE_MATCH_1})
      set(name ${CMAKE_MATCH_2})
      get_filename_component(base ${name} NAME)
      if(quote STREQUAL "<")
        if(NOT name MATCHES "^Q")
          continue()  # the standard library, the system, sqlite3.h
        endif()
        if(name IN_LIST qt_core_seen)
          continue()
        elseif(NOT name IN_LIST qt_other_seen)
          _velko_qt_header_is_core(${name} "${qt_core_dirs}" core)
          if(core)
            list(APPEND qt_core_seen ${name})
            continue()
          endif()
          list(APPEND qt_other_seen ${name})
        endif()
        if(NOT why_${id})
          set(why_${id} "includes <${name}>")
        endif()
      elseif(base MATCHES "^ui_.*\\.h$")
        if(NOT why_${id})
          set(why_${id} "includes the form header ${name}")
        endif()
      elseif(base MATCHES "\\.moc$|^moc_")
        # the file's own meta-object code
      elseif(EXISTS ${folder}/${name})
        get_filename_component(dep ${folder}/${name} ABSOLUTE)
        list(APPEND deps_${id} ${dep})
        list(APPEND queue ${dep})
      elseif(EXISTS ${CMAKE_SOURCE_DIR}/${name})
        get_filename_component(dep ${CMAKE_SOURCE_DIR}/${name} ABSOLUTE)
        list(APPEND deps_${id} ${dep})
        list(APPEND queue ${dep})
      else()
        message(WARNING "SourceSets: ${f} includes \"${name}\", which is no file of the project; "
                        "it goes to the widgets library, where nothing is missing")
        set(why_${id} "includes \"${name}\", not found")
      endif()
    endforeach()
  endwhile()

  # Spread the need for the widgets along the includes until nothing changes.
  set(widgets)
  foreach(f ${scanned})
    string(MAKE_C_IDENTIFIER "${f}" id)
    if(why_${id})
      list(APPEND widgets ${f})
    endif()
  endforeach()
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(f ${scanned})
      if(f IN_LIST widgets)
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${f}" id)
      foreach(dep ${deps_${id}})
        if(dep IN_LIST widgets)
          list(APPEND widgets ${f})
          file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dep})
          set(why_${id} "reaches ${rel}")
          set(changed TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()

  set(core)
  set(widget)
  foreach(f ${listed})
    string(MAKE_C_IDENTIFIER "${f}" id)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    if(f IN_LIST widgets)
      list(APPEND widget ${f})
      if(VELKO_EXPLAIN_SOURCE_SETS)
        message(STATUS "widgets  ${rel}: ${why_${id}}")
      endif()
    else()
      list(APPEND core ${f})
      if(VELKO_EXPLAIN_SOURCE_SETS)
        message(STATUS "core     ${rel}")
      endif()
    endif()
  endforeach()

  # Sorted by their includes, so an edit to any of them may move a file.
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${scanned})
  set(${core_var} ${core} PARENT_SCOPE)
  set(${widgets_var} ${widget} PARENT_SCOPE)
endfunction()
