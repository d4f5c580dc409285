Pack Maruvel Sorvane 6 - demo file
Kind: shape (the 3D model of the object)
Object: Sorvane 6y, a small station building with a platform canopy

This is not a real model. It is a placeholder that ships with the
sample copy of the pack so that the setup can be tried end to end:
the setup copies it into the route's Shapes folder and nothing reads
what is written here.
