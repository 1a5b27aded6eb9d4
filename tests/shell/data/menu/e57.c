# level 3
/* Defines nothing itself; reading it only leads on to d. */
Include d
