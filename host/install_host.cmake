# The host library installed for C++ hosts: the archive, its headers (with
# the one header of the format they include, the field record and its
# codes; the rest of the format stays inside the project), a CMake package
# (find_package(zuved), target zuved::zuved_host) and a pkg-config file.
install(TARGETS zuved_host zuved_oza_headers zuved_format EXPORT zuvedTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/zuved
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/filter/format/definition_codes.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zuved/format COMPONENT dev)
install(EXPORT zuvedTargets NAMESPACE zuved::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zuved COMPONENT dev)
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zuvedConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/zuvedConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zuved)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zuvedConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zuvedConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/zuvedConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zuved COMPONENT dev)
configure_file(${PROJECT_SOURCE_DIR}/cmake/zuved.pc.in ${CMAKE_CURRENT_BINARY_DIR}/zuved.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zuved.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
