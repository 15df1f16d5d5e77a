#!/usr/bin/env bash
# Unmounts what drives-setup.sh mounted, so the prefix can be removed.
d="$WINEPREFIX/test-drives"
umount "$d/small" 2>/dev/null
umount "$d/roomy" 2>/dev/null
exit 0
