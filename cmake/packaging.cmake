# Debian packages made by `cpack -G DEB` in the build directory (configure
# with -DCMAKE_INSTALL_PREFIX=/usr; scripts/package.sh does it all):
#   libzuved-oza0  the filter library and its soname link
#   zuved          the command, its manual pages and bash completion, and
#                  the SQLite extension zuved_sqlite.so
#   libzuved-dev   the headers, the link for linking, the host library,
#                  the CMake packages and the pkg-config files
#   python3-zuved  the Python package for Debian's python3
#   r-cran-zuved   the R package for Debian's R
# Their version is the project's; each has its copyright and changelog.
set(ZUVED_PACKAGE_MAINTAINER "zuved developers <zuved@example.org>" CACHE STRING
  "The Maintainer of the Debian packages")
set(ZUVED_DEBIAN_REVISION 1)
set(ZUVED_DEBIAN_VERSION ${PROJECT_VERSION}-${ZUVED_DEBIAN_REVISION})
set(ZUVED_CHANGELOG_DATE "Sat, 26 Dec 2026 00:00:00 +0000")

set(components filter dev)
if(ZUVED_BUILD_HOST)
  list(APPEND components tools)
  # For lintian: the SQLite extension, a module without a soname in the
  # library directory, on purpose.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/zuved.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME zuved COMPONENT tools)
endif()
if(ZUVED_PYTHON_ENABLED)
  list(APPEND components python)
endif()
if(ZUVED_R_ENABLED)
  list(APPEND components r)
endif()

# /usr/share/doc/<package>: copyright, and the changelog gzipped as policy has it.
set(doc_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.Debian.in
  ${doc_dir}/changelog.Debian @ONLY)
execute_process(COMMAND gzip -9nf ${doc_dir}/changelog.Debian)
string(REGEX REPLACE ".*\\.so\\." "" ZUVED_OZA_SOVERSION_NUMBER ${ZUVED_OZA_SONAME})
set(package_filter libzuved-oza${ZUVED_OZA_SOVERSION_NUMBER})
set(package_tools zuved)
set(package_dev libzuved-dev)
set(package_python python3-zuved)
set(package_r r-cran-zuved)
foreach(c IN LISTS components)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${doc_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_${c}} COMPONENT ${c})
  string(TOUPPER ${c} C)
  set(CPACK_DEBIAN_${C}_PACKAGE_NAME ${package_${c}})
  set(CPACK_DEBIAN_${C}_FILE_NAME DEB-DEFAULT)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zuved)
set(CPACK_PACKAGE_VENDOR "the zuved developers")
set(CPACK_PACKAGE_CONTACT ${ZUVED_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZUVED_DEBIAN_REVISION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The library's shlibs file (what a package linking it depends on) and the
# ldconfig trigger, as control files of the library's package.
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/shlibs.in ${doc_dir}/filter/shlibs @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/triggers ${doc_dir}/filter/triggers COPYONLY)
set(CPACK_DEBIAN_FILTER_PACKAGE_CONTROL_EXTRA ${doc_dir}/filter/shlibs ${doc_dir}/filter/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(summary "reader for DataEase 4.x databases")
set(CPACK_DEBIAN_FILTER_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_FILTER_DESCRIPTION "${summary} - filter library
zuved_oza reads the definition and data files of a DataEase 4.x
database and delivers its column descriptions and records through a
small C ABI. This package holds the shared library.")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "${summary} - command
The zuved command exports the records of DataEase 4.x databases to
CSV, TSV, JSON, Markdown, SQL scripts, SQLite and workbooks, checks
them, shows them in the terminal and makes databases from CSV. Manual
pages and bash completion are included, and the SQLite extension
zuved_sqlite, whose virtual tables read a database in place; sqlite3
loads it by name (.load zuved_sqlite).")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "${summary} - development files
The C header of the filter library and the C++ host library that loads
it and reads databases through it, with CMake packages (zuved_oza,
zuved) and pkg-config files.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "${summary} - Python package
The Python package zuved reads DataEase 4.x databases straight into
pandas DataFrames, with the column types kept.")
set(CPACK_DEBIAN_R_PACKAGE_SECTION gnu-r)
set(CPACK_COMPONENT_R_DESCRIPTION "${summary} - R package
The R package zuved reads DataEase 4.x databases straight into tibbles,
on every core, with the column types kept: integers, doubles, choices
as factors, dates as Date, times as hms, texts as character.")

# What each package needs besides the libraries dpkg-shlibdeps finds: the
# command and the module load the filter at run time, never link it.
set(same "(= ${ZUVED_DEBIAN_VERSION})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${package_filter} ${same}")
# The completion is read by bash-completion, which a shell may well lack.
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${package_filter} ${same}")
if(ZUVED_PYTHON_ENABLED)
  math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "${package_filter} ${same}, python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${next_minor}), python3-numpy, python3-pandas")
endif()
if(ZUVED_R_ENABLED)
  execute_process(COMMAND ${ZUVED_R_RSCRIPT} -e "cat(R.version$major, sep = '')"
    OUTPUT_VARIABLE r_major OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CPACK_DEBIAN_R_PACKAGE_DEPENDS
    "${package_filter} ${same}, r-base-core (>= 4.2), r-api-${r_major}.0, r-cran-tibble, r-cran-hms, r-cran-jsonlite")
endif()
include(CPack)
