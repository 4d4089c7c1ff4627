# cpack -G DEB: one Debian package with everything `cmake --install` puts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvobackup)
set(CPACK_PACKAGE_VENDOR "Drevan Solutions")
set(CPACK_PACKAGE_CONTACT "Kelvo Backup developers <dev@kelvobackup.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop backup and folder synchronisation")
# The body below the summary line of the package's description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kelvo Backup backs up folders, files, settings and mail data to local
folders, LAN shares, removable disks, CD/DVD and FTP servers, as plain
copies, ZIP archives or encrypted containers, on a schedule, and restores
them. It also keeps two folders in sync. The package holds the desktop
program and kelvobackup-cli, the same engine without a window.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kelvobackup.example/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time (net/CurlLibrary), so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dosfstools, xorriso")
include(CPack)
