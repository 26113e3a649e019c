# The icons the game draws (assets/icons/NAME.svg), installed with it on Linux
# and put into the Windows folder; one list for both.
set(WT_DRAWN_ICONS bot castle check copy eye eye-off flag gamepad-2 heart lock log-out maximize-2 minus
    monitor music pause pencil pin play plus rotate-ccw server settings share-2 skip-back skip-forward swords timer trash-2
    trophy user users volume-2 volume-x x zap)
