// The screensaver: five filled rectangles that slide across the window, bounce
// at its edges and sweep their colours, until the window stops being active.
#include "interp/embedded_script.h"

// The script is one raw string, so everything up to the closing delimiter, blank lines included,
// reaches the interpreter as script text. Each pass paints all five old positions black before
// drawing any rectangle at its new place, because erasing one after drawing another could cut a
// hole where they overlap. rgbr moves each channel by one and turns it at the ends: a rising 254
// becomes 255 and clears its incr flag, so the next call gives 254. An edge test sets the step's
// sign outright instead of negating it, so a rectangle still past the edge isn't sent back
// outward. Both breaks lead to the closing window commands.
const char *const vexaEmbeddedScriptText = R"VEXA(option expression off

proc rgbr {st} {
  upvar $st
  upvar ${st}.r
  upvar ${st}.g
  upvar ${st}.b
  upvar ${st}.incr_r
  upvar ${st}.incr_g
  upvar ${st}.incr_b
  if {${${st}.incr_r}} {
    if {< ${${st}.r} 255} {struct set ${st}.r [+ ${${st}.r} 1]}
    if {> ${${st}.r} 0xfe} {struct set ${st}.incr_r 0}
  } else {
    if {> ${${st}.r} 0} {struct set ${st}.r [- ${${st}.r} 1]}
    if {< ${${st}.r} 1} {struct set ${st}.incr_r 1}
  }
  if {${${st}.incr_g}} {
    if {< ${${st}.g} 255} {struct set ${st}.g [+ ${${st}.g} 1]}
    if {> ${${st}.g} 0xfe} {struct set ${st}.incr_g 0}
  } else {
    if {> ${${st}.g} 0} {struct set ${st}.g [- ${${st}.g} 1]}
    if {< ${${st}.g} 1} {struct set ${st}.incr_g 1}
  }
  if {${${st}.incr_b}} {
    if {< ${${st}.b} 255} {struct set ${st}.b [+ ${${st}.b} 1]}
    if {> ${${st}.b} 0xfe} {struct set ${st}.incr_b 0}
  } else {
    if {> ${${st}.b} 0} {struct set ${st}.b [- ${${st}.b} 1]}
    if {< ${${st}.b} 1} {struct set ${st}.incr_b 1}
  }
  return [format "#%2.2x%2.2x%2.2x" ${${st}.r} ${${st}.g} ${${st}.b}]
}

lib vexa_win
win create -fullscreen
win cursor hide

set start [timer]
set opt_preview $false
if {> $argc 0} {
  for {set i 0} {< $i $argc} {++ i} {
    if {eqi $argv($i) /p} {
      if {< [+ $i 1] $argc} {
        set opt_preview $true
        set preview_handle $argv([+ $i 1])
        win preview $preview_handle
        break
      }
    }
  }
}

struct create template {
  r 5
  g 5
  b 5
  incr_r 2
  incr_g 2
  incr_b 2
}
new template n
new template o
new template p
new template q
new template r

proc initialise {st} {
  upvar $st x
  => x.r [rnd 10 255]
  => x.g [rnd 10 255]
  => x.b [rnd 10 255]
  => x.incr_r [rnd 0 1]
  => x.incr_g [rnd 0 1]
  => x.incr_b [rnd 0 1]
}
initialise n
initialise o
initialise p
initialise q
initialise r

set x1 [rnd 100 300]; set y1 [rnd 100 300]; set oldx1 $x1; set oldy1 $y1; set w1 [rnd 40 350]; set h1 [rnd 40 350]
set x2 [rnd 100 300]; set y2 [rnd 100 300]; set oldx2 $x2; set oldy2 $y2; set w2 [rnd 40 350]; set h2 [rnd 40 350]
set x3 [rnd 100 300]; set y3 [rnd 100 300]; set oldx3 $x3; set oldy3 $y3; set w3 [rnd 40 350]; set h3 [rnd 40 350]
set x4 [rnd 100 300]; set y4 [rnd 100 300]; set oldx4 $x4; set oldy4 $y4; set w4 [rnd 40 350]; set h4 [rnd 40 350]
set x5 [rnd 100 300]; set y5 [rnd 100 300]; set oldx5 $x5; set oldy5 $y5; set w5 [rnd 40 350]; set h5 [rnd 40 350]

set diffx1 [lrand {- {}}][rnd 1 3]; set diffy1 [lrand {- {}}][rnd 1 2]
set diffx2 [lrand {- {}}][rnd 1 3]; set diffy2 [lrand {- {}}][rnd 1 2]
set diffx3 [lrand {- {}}][rnd 1 3]; set diffy3 [lrand {- {}}][rnd 1 2]
set diffx4 [lrand {- {}}][rnd 1 3]; set diffy4 [lrand {- {}}][rnd 1 2]
set diffx5 [lrand {- {}}][rnd 1 3]; set diffy5 [lrand {- {}}][rnd 1 2]

while {1} {
  if {$opt_preview} {
    if {> [timer] [+ $start 60000]} {break}
  }
  set s1 [rgbr n]
  set s2 [rgbr o]
  set s3 [rgbr p]
  set s4 [rgbr q]
  set s5 [rgbr r]

  win rect $oldx1 $oldy1 $w1 $h1 black 1 -fill
  win rect $oldx2 $oldy2 $w2 $h2 black 1 -fill
  win rect $oldx3 $oldy3 $w3 $h3 black 1 -fill
  win rect $oldx4 $oldy4 $w4 $h4 black 1 -fill
  win rect $oldx5 $oldy5 $w5 $h5 black 1 -fill

  win rect $x1 $y1 $w1 $h1 $s1 1 -fill
  win rect $x2 $y2 $w2 $h2 $s2 1 -fill
  win rect $x3 $y3 $w3 $h3 $s3 1 -fill
  win rect $x4 $y4 $w4 $h4 $s4 1 -fill
  win rect $x5 $y5 $w5 $h5 $s5 1 -fill

  sleep 50
  if {! [win active]} {break}

  set oldx1 $x1; set oldy1 $y1; += x1 $diffx1; += y1 $diffy1
  if {> [+ $x1 $w1] [win width]} {set diffx1 -[rnd 1 4]}
  if {<= $x1 0} {set diffx1 [rnd 1 3]}
  if {<= $y1 0} {set diffy1 [rnd 1 2]}
  if {> [+ $y1 $h1] [win height]} {set diffy1 -[rnd 1 2]}

  set oldx2 $x2; set oldy2 $y2; += x2 $diffx2; += y2 $diffy2
  if {> [+ $x2 $w2] [win width]} {set diffx2 -[rnd 1 3]}
  if {<= $x2 0} {set diffx2 [rnd 1 3]}
  if {<= $y2 0} {set diffy2 [rnd 1 2]}
  if {> [+ $y2 $h2] [win height]} {set diffy2 -[rnd 1 2]}

  set oldx3 $x3; set oldy3 $y3; += x3 $diffx3; += y3 $diffy3
  if {> [+ $x3 $w3] [win width]} {set diffx3 -[rnd 1 3]}
  if {<= $x3 0} {set diffx3 [rnd 1 3]}
  if {<= $y3 0} {set diffy3 [rnd 1 2]}
  if {> [+ $y3 $h3] [win height]} {set diffy3 -[rnd 1 2]}

  set oldx4 $x4; set oldy4 $y4; += x4 $diffx4; += y4 $diffy4
  if {> [+ $x4 $w4] [win width]} {set diffx4 -[rnd 1 3]}
  if {<= $x4 0} {set diffx4 [rnd 1 2]}
  if {<= $y4 0} {set diffy4 [rnd 1 2]}
  if {> [+ $y4 $h4] [win height]} {set diffy4 -[rnd 1 2]}

  set oldx5 $x5; set oldy5 $y5; += x5 $diffx5; += y5 $diffy5
  if {> [+ $x5 $w5] [win width]} {set diffx5 -[rnd 1 3]}
  if {<= $x5 0} {set diffx5 [rnd 1 2]}
  if {<= $y5 0} {set diffy5 [rnd 1 2]}
  if {> [+ $y5 $h5] [win height]} {set diffy5 -[rnd 1 2]}
}

console show
win cursor show
win close
lib vexa_win -unload
)VEXA";
