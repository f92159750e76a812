# if/elseif: a chain of five tests on i % 6, the last case by else
set n 200000
set s 0
set i 0
while {[expr {$i < $n}]} {
    set k [expr {$i % 6}]
    if {[expr {$k == 0}]} {
        incr s 1
    } elseif {[expr {$k == 1}]} {
        incr s 2
    } elseif {[expr {$k == 2}]} {
        incr s 3
    } elseif {[expr {$k == 3}]} {
        incr s 4
    } elseif {[expr {$k == 4}]} {
        incr s 5
    } else {
        incr s 6
    }
    incr i
}
set _ $s
