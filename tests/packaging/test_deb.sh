#!/usr/bin/env bash
# Builds the .deb from the build tree, unpacks it into a scratch root and runs
# the installed command-line tool from there on the installed demo bus.
# Usage: test_deb.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { printf 'test_deb: %s\n' "$*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/out/selvane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single selvane_*.deb in ${debs[*]}"
deb=${debs[0]}
[[ $(basename "$deb") =~ ^selvane_[0-9.]+_[a-z0-9]+\.deb$ ]] || fail "unexpected name $(basename "$deb")"

# The dependencies come from dpkg-shlibdeps: the libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libftdi1 libc6 libstdc++6 qt6-qpa-plugins; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
dpkg-deb -e "$deb" "$scratch/control"
[ -x "$scratch/control/postinst" ] || fail "no postinst"
grep -q "udevadm control --reload-rules" "$scratch/control/postinst" || fail "postinst does not reload udev"
grep -q "systemctl --system daemon-reload" "$scratch/control/postinst" || fail "postinst does not reload the units"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/selvane usr/bin/selvane-cli \
         usr/lib/udev/rules.d/70-selvane-ftdi.rules \
         usr/lib/udev/rules.d/71-selvane-logger.rules \
         usr/lib/systemd/system/selvane-logger@.service \
         usr/share/applications/selvane.desktop \
         usr/share/metainfo/org.selvane.selvane.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/selvane.svg \
         usr/share/icons/hicolor/48x48/apps/selvane.png \
         usr/share/man/man1/selvane.1.gz usr/share/man/man1/selvane-cli.1.gz \
         usr/share/doc/selvane/copyright usr/share/doc/selvane/README.md \
         usr/share/doc/selvane/docs/window.md usr/share/doc/selvane/docs/command-line.md \
         usr/share/doc/selvane/docs/plant.md usr/share/doc/selvane/docs/hardware.md \
         usr/share/doc/selvane/docs/bus-files.md usr/share/doc/selvane/docs/reliability.md \
         usr/share/doc/selvane/docs/architecture.md usr/share/doc/selvane/docs/install.md \
         usr/share/doc/selvane/docs/screenshots/main.png \
         usr/share/selvane/demo-bus.json; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
# Every link of the installed README and pages leads to a file of the package.
python3 "$(dirname "$0")/check_doc_links.py" "$root/usr/share/doc/selvane" ||
  fail "a link of the installed documents leads outside the package"
grep -q 'TAG+="uaccess"' "$root/usr/lib/udev/rules.d/70-selvane-ftdi.rules" || fail "udev rule lacks uaccess"
logger_rule=$root/usr/lib/udev/rules.d/71-selvane-logger.rules
grep -q 'TEST=="/etc/selvane/$attr{serial}.env", TAG+="systemd", ENV{SYSTEMD_WANTS}+="selvane-logger@$attr{serial}.service"' \
  "$logger_rule" || fail "the logger's udev rule does not start configured instances"

# The installed logger unit is supervised and confined: systemd rates its
# exposure 3.0 or lower.
unit=$root/usr/lib/systemd/system/selvane-logger@.service
grep -q -x 'Type=notify' "$unit" || fail "logger unit is not Type=notify"
security=$(cd "$scratch" && systemd-analyze security --offline=true --threshold=30 "$unit" 2>&1) ||
  fail "logger unit exposure above 3.0: $(tail -n 1 <<<"$security")"

out=$(cd "$scratch" && "$root/usr/bin/selvane-cli" --adapter "sim:$root/usr/share/selvane/demo-bus.json" -e scan)
tail -n 1 <<<"$out" | grep -q -x "scan: 2" || fail "installed selvane-cli scan printed: $out"
"$root/usr/bin/selvane-cli" --version | grep -q -E -x 'selvane-cli [0-9]+\.[0-9]+\.[0-9]+' ||
  fail "installed selvane-cli --version"
echo "test_deb: $(basename "$deb") installs and scans; $(tail -n 1 <<<"$security" | sed 's/^→ //')"
