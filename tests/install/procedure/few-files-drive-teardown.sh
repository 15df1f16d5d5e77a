#!/usr/bin/env bash
# Unmounts what few-files-drive-setup.sh mounted, so the prefix can be removed.
umount "$WINEPREFIX/test-drives/few-files" 2>/dev/null
exit 0
