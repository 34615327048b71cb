# Pipeline time against corpus size, one line per way and linker; called by
# bench/run with data (the figures, titles in the first row), out (the PNG)
# and n (the number of columns) set.
set terminal pngcairo size 1000,650
set output out
set title "Embedding a corpus into a shared library: whole pipeline, median"
set xlabel "corpus size (MiB)"
set ylabel "time (s)"
set logscale xy
set key top left
set grid
set datafile missing "NaN"
plot for [i=2:n] data using 1:i with linespoints title columnheader(i)
