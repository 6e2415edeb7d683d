# CPack's DEB generator: selvane_VERSION_ARCH.deb with its library
# dependencies computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME selvane)
set(CPACK_PACKAGE_VENDOR "Selvane developers")
set(CPACK_PACKAGE_CONTACT "Selvane developers <selvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service and operator tool for the Tarn sensor bus")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's display plugins are loaded at run time, so dpkg-shlibdeps
# cannot see them; this is the one dependency named by hand.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Selvane reaches up to 48 sensor nodes on one Tarn bus line through an
FTDI-based USB-to-serial adapter. Operators scan the bus, read and edit
node parameters, addresses, types and calibration coefficients, measure
all nodes at once, see the readings in engineering units, log them to CSV
and write node reports.

The package holds the window program selvane, the command-line tool
selvane-cli, a udev rule that gives the user at the seat access to FTDI
adapters, a supervised systemd service that logs a bus unattended (started
when a configured adapter is plugged in), and a simulated demonstration
bus.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
