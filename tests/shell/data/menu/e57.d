# level 4
Include e
