# lindex with a computed index: a list of m elements read at i % m, the index
# worked out inside the bracket
set m 1000
set l {}
set i 0
while {[expr {$i < $m}]} {
    lappend l $i
    incr i
}
set n 300000
set s 0
set i 0
while {[expr {$i < $n}]} {
    incr s [lindex $l [expr {$i % $m}]]
    incr i
}
set _ $s
