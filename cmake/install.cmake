# What `cmake --install` puts in place, and the packages CPack makes of it.
