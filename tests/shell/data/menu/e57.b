# level 2
Include c
