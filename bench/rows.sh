# Our rows for the peers' timing harness (../shared/bench/baselines.sh), so
# that they run under the very same conditions as zip, 7z and openssl:
#   EXTRA=bench/rows.sh ../shared/bench/baselines.sh
# The harness sources this once per preset with $S, $D, $F and $P set.
# KELVO_BENCH names the driver (default: the release build's).
KB=${KELVO_BENCH:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/release/bench/kelvo-bench}
KCLI=${KELVO_CLI:-$(dirname "$KB")/../src/cli/kelvobackup-cli}
[ -x "$KB" ] || { echo "rows.sh: build kelvo-bench first ($KB)" >&2; return 0; }

# A task from the corpus to a folder of $D, in a data folder of its own:
# kelvo_task NAME DESTINATION ITEMCOLLISION [DTYPE SECURITY PASSWORD [RB]]
# (DTYPE 0 plain copies, 1 zip at level 6, 3 AES; RB 1 a folder, 4 a disc)
kelvo_task() {
  local home="$D/kelvo-home" file="$D/$1.kbt" dtype=${4:-0} archive=false rb=${7:-1}
  [ "$dtype" = 0 ] || archive=true
  local password=""
  [ -z "${6:-}" ] || password=$("$KB" encode-password "$6")
  mkdir -p "$home"
  cat > "$file" <<TASK
<XML><GENERAL><Type bCount="0" rCount="0">0</Type><Priority>Normal</Priority>
<Enabled>true</Enabled><Name>$1</Name><ArchiveFolderName>set</ArchiveFolderName>
<Description></Description><Email></Email><NextRunTime></NextRunTime><LastRunTime></LastRunTime>
<SetCollision purge="3">replace</SetCollision><ItemCollision>$3</ItemCollision></GENERAL>
<SOURCE><AlsoFoldersMAsk>false</AlsoFoldersMAsk><ExcludeTemp>false</ExcludeTemp>
<InclusionMask></InclusionMask><ExclusionMask></ExclusionMask>
<folder><path>$BENCH/$S</path></folder></SOURCE>
<DESTINATION><root dtype="$dtype" rb="$rb"><path>$2</path></root>
<archive selfextracting="false" security="${5:-}" password="$password" quality="6">$archive</archive><list></list>
</DESTINATION></XML>
TASK
  rm -f "$home/Tasks/$1.kbt"
  XDG_CONFIG_HOME="$home/config" "$KCLI" --home "$home" import "$file" > /dev/null
}
KRUN="env XDG_CONFIG_HOME=$D/kelvo-home/config $KCLI --home $D/kelvo-home run"

# A synchronization task from the corpus to a folder of $D:
# kelvo_sync_task NAME SECOND SYNCTYPE
kelvo_sync_task() {
  local home="$D/kelvo-home" file="$D/$1.kbt"
  mkdir -p "$home"
  cat > "$file" <<TASK
<XML><GENERAL><Type bCount="0" rCount="0">1</Type><Priority>Normal</Priority>
<Enabled>true</Enabled><Name>$1</Name><ArchiveFolderName></ArchiveFolderName>
<Description></Description><Email></Email><NextRunTime></NextRunTime><LastRunTime></LastRunTime>
<SetCollision purge="3">replace</SetCollision><ItemCollision>full</ItemCollision>
<SyncType>$3</SyncType><SyncCollision>version</SyncCollision></GENERAL>
<SOURCE><AlsoFoldersMAsk>false</AlsoFoldersMAsk><ExcludeTemp>false</ExcludeTemp>
<InclusionMask></InclusionMask><ExclusionMask></ExclusionMask>
<folder><path>$BENCH/$S</path></folder></SOURCE>
<DESTINATION><root dtype="0" rb="1"><path>$2</path></root>
<archive selfextracting="false" security="" password="" quality="6">false</archive><list></list>
</DESTINATION></XML>
TASK
  rm -f "$home/Tasks/$1.kbt"
  XDG_CONFIG_HOME="$home/config" "$KCLI" --home "$home" import "$file" > /dev/null
}
KSYNC="env XDG_CONFIG_HOME=$D/kelvo-home/config $KCLI --home $D/kelvo-home sync"

if [ "$P" = onegig ]; then
  W="cat $F > /dev/null"
  ctr="-aes-256-ctr -pbkdf2 -pass pass:secret"
  row openssl_ctr_enc "openssl enc -aes-256-ctr -pbkdf2 > file" "openssl enc $ctr -in $F -out $D/f.ctr" "rm -f $D/f.ctr && sync && $W" "$D/f.ctr"
  [ -f "$D/f.ctr" ] || openssl enc $ctr -in "$BENCH/$F" -out "$D/f.ctr"
  row openssl_ctr_dec "openssl enc -d -aes-256-ctr -pbkdf2 > file" "openssl enc -d $ctr -in $D/f.ctr -out $D/f.dec" "rm -f $D/f.dec && sync && cat $D/f.ctr > /dev/null" "$D/f.dec"
  # The container replaces the archive it is made from: each run gets a copy.
  row kelvo_kbc_enc "kelvo container encrypt (scrypt, AES-256-GCM)" "$KB encrypt $D/in.zip $D/c.kbc secret" "rm -f $D/c.kbc && cp $F $D/in.zip && sync" "$D/c.kbc"
  [ -f "$D/c.kbc" ] || { cp "$BENCH/$F" "$D/in.zip" && "$KB" encrypt "$D/in.zip" "$D/c.kbc" secret; }
  row kelvo_kbc_dec "kelvo container decrypt" "$KB decrypt $D/c.kbc out.zip secret" "rm -f $D/out.zip && sync && cat $D/c.kbc > /dev/null" "$D/out.zip"
  row kelvo_zip6_1g "kelvo zip -6 of the 1 GiB file" "$KB zip $D/k1.zip $(dirname $F) 6" "rm -f $D/k1.zip && sync && $W" "$D/k1.zip"
  # Memory of the build: the largest resident set, once.
  ( cd "$BENCH" && /usr/bin/time -f "kelvo zip -6 of 1 GiB: max resident %M KiB" "$KB" zip "$D/k1.zip" "$(dirname $F)" 6 ) 2>&1 | tail -1 | tee -a "$RESULTS/memory.txt"
  rm -f "$D/in.zip" "$D/out.zip" "$D/f.dec" "$D/k1.zip"
else
  W="find $S -type f -print0 | xargs -0 cat > /dev/null"
  if [ -x "$KCLI" ]; then
    # A backup run and a synchronization end by flushing what they wrote
    # (syncfs): the peers they are measured against do the same here.
    row cp_flushed "cp -a, then sync -f (flushed as a run is)" "cp -a $S $D/cpf && sync -f $D/cpf" "rm -rf $D/cpf && sync && $W" "$D/cpf"
    row rsync_flushed "rsync -a (to empty), then sync -f" "rsync -a $S/ $D/rsf/ && sync -f $D/rsf" "rm -rf $D/rsf && sync && $W" "$D/rsf"
    rm -rf "$D/cpf" "$D/rsf"
    kelvo_task kfull "$D/kfull" full
    row kelvo_plain_full "kelvo run, plain copies (full, to empty)" "$KRUN kfull > /dev/null 2>&1" "rm -rf $D/kfull && sync && $W" "$D/kfull"
    kelvo_task kincr "$D/kincr" version
    XDG_CONFIG_HOME="$D/kelvo-home/config" "$KCLI" --home "$D/kelvo-home" run kincr > /dev/null 2>&1
    row kelvo_plain_nochg "kelvo run, plain copies (incremental, no change)" "$KRUN kincr > /dev/null 2>&1" "sync && $W"
    for t in kfull kincr; do
      /usr/bin/time -f "kelvo run $t ($P): max resident %M KiB" $KRUN $t 2>&1 >/dev/null | tail -1 | tee -a "$RESULTS/memory.txt"
    done
    kelvo_task kzip "$D/kzip" full 1
    row kelvo_run_zip6 "kelvo run, zip -6 archive" "$KRUN kzip > /dev/null 2>&1" "rm -rf $D/kzip && sync && $W" "$D/kzip"
    kelvo_task kaes "$D/kaes" full 3 AES secret
    row kelvo_run_aes "kelvo run, zip -6 archive in an AES container" "$KRUN kaes > /dev/null 2>&1" "rm -rf $D/kaes && sync && $W" "$D/kaes"
    # Restores of the sets just made, below a folder of their own.
    KRESTORE="env XDG_CONFIG_HOME=$D/kelvo-home/config $KCLI --home $D/kelvo-home restore"
    [ -d "$D/kfull" ] || $KRUN kfull > /dev/null 2>&1
    row kelvo_restore_plain "kelvo restore, plain copies (to empty)" "$KRESTORE kfull --to $D/kr --overwrite all > /dev/null 2>&1" "rm -rf $D/kr && sync && find $D/kfull -type f -print0 | xargs -0 cat > /dev/null" "$D/kr"
    [ -d "$D/kzip" ] || $KRUN kzip > /dev/null 2>&1
    row kelvo_restore_zip "kelvo restore, zip -6 archive (to empty)" "$KRESTORE kzip --to $D/kr --overwrite all > /dev/null 2>&1" "rm -rf $D/kr && sync && cat $D/kzip/*.zip > /dev/null" "$D/kr"
    rm -rf "$D/kr"
    kelvo_task kzipincr "$D/kzipincr" version 1
    $KRUN kzipincr > /dev/null 2>&1
    row kelvo_run_zip_nochg "kelvo run, zip archive (incremental, no change)" "$KRUN kzipincr > /dev/null 2>&1" "sync && $W"
    # Synchronizations: one way into an empty folder, then both ways with
    # nothing changed (the compare of the two trees alone).
    kelvo_sync_task ksync "$D/ksync" first
    row kelvo_sync_full "kelvo sync, first to second (to empty)" "$KSYNC ksync > /dev/null 2>&1" "rm -rf $D/ksync && sync && $W" "$D/ksync"
    kelvo_sync_task kmirror "$D/kmirror" mirror
    $KSYNC kmirror > /dev/null 2>&1
    row kelvo_sync_nochg "kelvo sync, mirror (no change)" "$KSYNC kmirror > /dev/null 2>&1" "sync && $W"
    # A disc: plain copies burnt into an image file as one session, against
    # xorriso mapping the same tree into a new image.
    kelvo_task kdisc /media/cdrom full 0 "" "" 4
    row kelvo_disc "kelvo run, plain copies to a disc image" "env KELVOBACKUP_BURNER=stdio:$D/k.iso $KRUN kdisc > /dev/null 2>&1" "rm -f $D/k.iso && sync && $W" "$D/k.iso"
    row xorriso_map "xorriso -map (Rock Ridge, Joliet) to an image" "xorriso -outdev stdio:$D/x.iso -joliet on -map $S /s > /dev/null 2>&1" "rm -f $D/x.iso && sync && $W" "$D/x.iso"
    rm -f "$D/k.iso" "$D/x.iso"
    rm -rf "$D/kfull" "$D/kincr" "$D/kzip" "$D/kaes" "$D/kzipincr" "$D/ksync" "$D/kmirror" "$D/kelvo-home"
  fi
  row kelvo_zip6 "kelvo zip -6" "$KB zip $D/k.zip $S 6" "rm -f $D/k.zip && sync && $W" "$D/k.zip"
  row kelvo_zip1 "kelvo zip -1" "$KB zip $D/k1.zip $S 1" "rm -f $D/k1.zip && sync && $W" "$D/k1.zip"
  row kelvo_zip6_s100m "kelvo zip -6, 100 MiB volumes" "$KB zip $D/ks.zip $S 6 '' 104857600" "rm -f $D/ks.z* && sync && $W" "$D/ks.z*" slow
  row kelvo_zipcrypto "kelvo zip -6 with a zip password" "$KB zip $D/ke.zip $S 6 secret" "rm -f $D/ke.zip && sync && $W" "$D/ke.zip" slow
  [ -f "$D/ref.zip" ] || (cd "$BENCH" && zip -r -q -6 "$D/ref.zip" "$S")
  row kelvo_unzip "kelvo unzip (zip -6 archive)" "$KB unzip $D/ref.zip $D/kuz" "rm -rf $D/kuz && sync && cat $D/ref.zip > /dev/null" "$D/kuz"
  rm -rf "$D/kuz" "$D"/ks.z* "$D/k.zip" "$D/k1.zip" "$D/ke.zip"
fi
