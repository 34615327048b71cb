# Pipeline time against corpus size for the four ways; called by bench/run
# with data (the figures) and out (the PNG) set.
set terminal pngcairo size 900,600
set output out
set title "Embedding a corpus into a shared library: whole pipeline, median"
set xlabel "corpus size (MiB)"
set ylabel "time (s)"
set logscale xy
set key top left
set grid
set datafile missing "NaN"
plot data using 1:2 with linespoints title "rescat -c, cc, -s", \
     data using 1:3 with linespoints title ".incbin", \
     data using 1:4 with linespoints title "ld -r -b binary", \
     data using 1:5 with linespoints title "xxd -i"
