# foreach: a list of m elements walked by foreach, passes enough to visit n
set m 1000
set l {}
set i 0
while {[expr {$i < $m}]} {
    lappend l $i
    incr i
}
set n 300000
set s 0
set pass 0
while {[expr {$pass * $m < $n}]} {
    foreach x $l {
        incr s $x
    }
    incr pass
}
set _ $s
