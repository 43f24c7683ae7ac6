#!/bin/sh
# Runs a command with the Wine prefix's D: mapped to a new empty folder (QUILOR_LECTEUR_D=1 in its
# environment), the prefix's old D: link put back afterwards. Usage: lecteur_d.sh COMMAND [ARGS...]
set -u
dossier=$(mktemp -d /tmp/quilor-lecteur-d.XXXXXX)
lien="$WINEPREFIX/dosdevices/d:"
ancien=""
if [ -L "$lien" ]; then
  ancien=$(readlink "$lien")
  rm -f "$lien"
fi
ln -s "$dossier" "$lien"
QUILOR_LECTEUR_D=1 "$@"
rc=$?
rm -f "$lien"
[ -n "$ancien" ] && ln -s "$ancien" "$lien"
rm -rf "$dossier"
exit $rc
