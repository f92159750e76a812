set n 40000
set i 0
while {< $i $n} {
    set a($i) [* $i 2]
    set i [+ $i 1]
}
set sum 0
set i 0
while {< $i $n} {
    set sum [+ $sum $a($i)]
    set i [+ $i 1]
}
set _ $sum
