# array of n elements: every element set through $a($i), then every one read
# (16 and 17 differ only in n, so the cost per element can be compared)
set n 320000
set i 0
while {[expr {$i < $n}]} {
    set a($i) [expr {$i * 2}]
    incr i
}
set sum 0
set i 0
while {[expr {$i < $n}]} {
    incr sum $a($i)
    incr i
}
set _ $sum
