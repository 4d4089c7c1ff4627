#!/usr/bin/env bash
# Builds the Debian package, extracts it into a fresh root made read-only,
# and uses the program from there as an installed one: its data folder is
# $XDG_DATA_HOME/KelvoBackup and its own files come from share/kelvobackup.
# InstalledPackageTest.sh CPACK CPACK_CONFIG VERSION
set -euo pipefail
cpack=$1 config=$2 version=$3

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$config" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(echo "$work"/pkg/kelvobackup_"$version"_*.deb)
[[ -f $deb ]] || fail "no package kelvobackup_${version}_*.deb"

# The control file: our name and the libraries the programs link, found by
# dpkg-shlibdeps, plus libcurl that is loaded at run time.
[[ $(dpkg-deb -f "$deb" Package) == kelvobackup ]] || fail "package name"
[[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "no maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
names=" $(echo "$depends" | sed -E 's/ *\([^)]*\)//g; s/,/ /g') "
for library in libc6 libstdc++6 libssl3 libpugixml1v5 zlib1g libdeflate0 libsystemd0 libcurl4; do
  [[ $names == *" $library "* ]] || fail "Depends lacks $library: $depends"
done
dpkg-deb -c "$deb" >"$work/contents"
if grep -q '\./usr/bin/kelvobackup$' "$work/contents"; then
  [[ $depends == *libqt6widgets6* ]] || fail "the desktop program without Qt in Depends: $depends"
  for file in applications/kelvobackup.desktop icons/hicolor/scalable/apps/kelvobackup.svg; do
    grep -q "usr/share/$file\$" "$work/contents" || fail "the package lacks usr/share/$file"
  done
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
for file in bin/kelvobackup-cli lib/kelvobackup/kelvobackup-sfx share/kelvobackup/default.kbt \
  share/kelvobackup/Plugins/shell.xml share/kelvobackup/backup.url \
  share/kelvobackup/help/Introduction/Welcome_to_Kelvo_Backup.html \
  share/man/man1/kelvobackup-cli.1 share/bash-completion/completions/kelvobackup-cli; do
  [[ -f $usr/$file ]] || fail "the package lacks usr/$file"
done
grep -qx 'ExecStart=/usr/bin/kelvobackup-cli schedule /startup' \
  "$usr/lib/systemd/user/kelvobackup-scheduler.service" || fail "the unit's ExecStart"
# Every command of the program is in its manual page.
for command in $("$usr/bin/kelvobackup-cli" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF {print $1}'); do
  grep -q "^\.SS \"kelvobackup\\\\-cli $command\"" "$usr/share/man/man1/kelvobackup-cli.1" ||
    fail "the manual page lacks $command"
done

# The completion offers commands, then a command's options and their choices.
complete_words() {
  COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
  _kelvobackup_cli 2>/dev/null || true
  echo "${COMPREPLY[*]}"
}
source "$usr/share/bash-completion/completions/kelvobackup-cli"
[[ $(complete_words kelvobackup-cli --home /x res) == restore ]] || fail "completing res"
[[ $(complete_words kelvobackup-cli restore T --over) == --overwrite ]] || fail "completing --over"
[[ $(complete_words kelvobackup-cli restore --overwrite "") == "ask all none" ]] ||
  fail "completing --overwrite"
[[ $(complete_words kelvobackup-cli registry "") == "export import" ]] || fail "completing registry"

# A user of an installed program cannot write where it is installed. Root
# can write anywhere, so root runs it as nobody.
chmod -R a-w "$root"
chmod 755 "$work"
user=$work/user
mkdir -p "$user"
as_user() { "$@"; }
if [[ $(id -u) -eq 0 ]]; then
  chown 65534:65534 "$user"
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
fi
as_user bash -c '
  set -euo pipefail
  u=$1
  mkdir -p "$u/home" "$u/src/deep" "$u/registry"
  head -c 300000 /dev/urandom >"$u/src/deep/random.bin"
  printf "hello\n" >"$u/src/a.txt"
  printf "alias ll=\"ls -l\"\n" >"$u/home/.bashrc"' _ "$user"

cli() {
  as_user env -u KELVOBACKUP_HOME HOME="$user/home" XDG_CONFIG_HOME="$user/home/.config" \
    XDG_DATA_HOME="$user/home/.local/share" XDG_RUNTIME_DIR= \
    KELVOBACKUP_SYSTEM_REGISTRY="$user/registry" KELVOBACKUP_NO_POWER=1 \
    "$usr/bin/kelvobackup-cli" "$@"
}
[[ $(cli --version) == "kelvobackup-cli $version" ]] || fail "--version: $(cli --version)"

cli new T --source "$user/src" --dest "$user/backup" >"$work/out" || fail "new: $(cat "$work/out")"
data=$user/home/.local/share/KelvoBackup
[[ -f $data/Tasks/T.kbt ]] || fail "the task is not in the XDG data folder"
cmp -s "$data/Tasks/default.kbt" "$usr/share/kelvobackup/default.kbt" ||
  fail "the template did not come from share/kelvobackup"
cli show T >"$work/show.json"
/usr/bin/python3 - "$work/show.json" <<'PY' || fail "show T lacks the template's settings"
import json, sys
task = json.load(open(sys.argv[1]))
assert task["GENERAL"]["OnError-show"] == "Tray", task["GENERAL"]
assert task["SOURCE"]["ExcludeTemp"] is True, task["SOURCE"]
PY

cli run T >"$work/out" 2>&1 || fail "run: $(cat "$work/out")"
cli restore T --to "$user/restored" --overwrite all >"$work/out" 2>&1 || fail "restore: $(cat "$work/out")"
as_user diff -r "$user/src" "$user/restored$user/src" || fail "the restored files differ"

# The shell plug-in of share/kelvobackup/Plugins takes the start-up files.
/usr/bin/python3 - "$work/show.json" "$work/plug.json" <<'PY'
import json, sys
task = json.load(open(sys.argv[1]))
task["PLUGINS"] = [{"guid": "{a6ddf95d-21a4-444c-a6d5-5db67b914f3e}", "files": [], "idents": []}]
json.dump(task, open(sys.argv[2], "w"))
PY
chmod 644 "$work/plug.json"
cli new P --json "$work/plug.json" --dest "$user/plug-backup" >"$work/out" 2>&1 || fail "new P: $(cat "$work/out")"
cli run P >"$work/out" 2>&1 || fail "run P: $(cat "$work/out")"
copy=$(find "$user/plug-backup" -path '*/Plug/*' -name .bashrc | head -n 1)
[[ -n $copy ]] && cmp -s "$copy" "$user/home/.bashrc" || fail "the plug-in's file was not backed up"

# A self-extracting archive takes the stub from lib/kelvobackup.
cli new S --source "$user/src" --dest "$user/sfx" archive=true archive.selfextracting=true \
  >"$work/out" 2>&1 || fail "new S: $(cat "$work/out")"
cli run S >"$work/out" 2>&1 || fail "run S: $(cat "$work/out")"
exe=$(find "$user/sfx" -name '*.exe' | head -n 1)
[[ -n $exe ]] && cmp -s -n 4096 "$exe" "$usr/lib/kelvobackup/kelvobackup-sfx" ||
  fail "the self-extracting archive does not start with the installed stub"

# A command that takes a task completes the user's task names: the
# completion asks the program it completes, here as the user.
runner=""
[[ $(id -u) -eq 0 ]] && runner="setpriv --reuid=65534 --regid=65534 --clear-groups"
cat >"$work/kb" <<WRAPPER
#!/bin/bash
exec $runner env -u KELVOBACKUP_HOME HOME="$user/home" XDG_CONFIG_HOME="$user/home/.config" \
  XDG_DATA_HOME="$user/home/.local/share" KELVOBACKUP_NO_POWER=1 "$usr/bin/kelvobackup-cli" "\$@"
WRAPPER
chmod 755 "$work/kb"
names=$(complete_words "$work/kb" verify "")
[[ $(tr ' ' '\n' <<<"$names" | sort | xargs) == "P S T" ]] || fail "completing task names: $names"
# A name is completed as text, never run as a command.
cli new '$(touch pwned)' --source "$user/src" --dest "$user/odd" >"$work/out" 2>&1 ||
  fail "new with an odd name: $(cat "$work/out")"
mkdir -p "$work/cwd"
names=$(cd "$work/cwd" && complete_words "$work/kb" verify '$')
[[ ! -e $work/cwd/pwned ]] || fail "the completion ran a task's name as a command"
[[ $names == '\$\(touch\ pwned\)' ]] || fail "completing an odd name: $names"
echo "installed package: all checks passed"
