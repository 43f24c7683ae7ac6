#!/bin/sh
# The trainer's keying against the FT-891 simulator: one run per kind of transceiver.
set -e
sim="$QUILOR_SOURCE_DIR/station-programs/simulateur-ft891/ft891.py"
exe="$QUILOR_BIN_DIR/morse_fenetre_test.exe"
FT891_ID_ATTENDU="Yaesu FT-891" python3 "$sim" com 10 -- "$QUILOR_WINE" "$exe" --gtest_filter='PosteSimule.*'
FT891_ID_ATTENDU="ID0670;" python3 "$sim" com 11 --id "ID0670;" -- "$QUILOR_WINE" "$exe" --gtest_filter='PosteSimule.*'
FT891_MUET=1 python3 "$sim" com 12 --muet -- "$QUILOR_WINE" "$exe" --gtest_filter='PosteSimule.Silent*'
