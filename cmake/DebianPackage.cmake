# The Debian package that `cpack -G DEB` makes from a Release build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME voska)
set(CPACK_PACKAGE_VENDOR Dovlek)
set(CPACK_PACKAGE_CONTACT "Dovlek <support@dovlek.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remove unwanted objects from photographs")
set(CPACK_PACKAGE_DESCRIPTION "Voska removes unwanted objects from photographs: outline the object with a polygon \
or a rectangle, adjust the source area, and run the fill, which replaces the object with matching background. \
It comes with voska-fill, the same fill on the command line. The interface is in Simplified Chinese or English.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://voska.dovlek.org)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What is loaded at run time, out of dpkg-shlibdeps' sight: the image-format plug-ins, Qt's
# translations of its own dialogs, a font with the Chinese characters, and the launcher of help and links.
# libheif1 and libwebp7 are linked, so found by dpkg-shlibdeps; Debian 12's libheif1 brings its HEVC and AV1 codecs
# with it.
# The icon and menu caches refresh through the triggers of the packages that own them, so no maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-image-formats-plugins, qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, desktop-file-utils")
include(CPack)
