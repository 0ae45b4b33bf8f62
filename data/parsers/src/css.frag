# Style sheets: selectors, declaration blocks, values, at-rules, comments.
# Used alone and inside <style> blocks of markup.
#
# The save-state stack keeps the nesting: "{" of a rule saves the state it
# leaves and "}" loads it again; a nested selector saves "scssstyle" before it
# starts, so its "{" goes straight to the declarations. Comments save and
# load the state around them, so they may stand anywhere.
State = scss
State = scssstyle
State = scssafterproperty
State = scssvalue
State = scssnested
State = scssatrule
State = scssatdecl
State = scsscomment
State = scssvaluedq
State = scssvaluesq
Token = tcssstring {CSS String}
Token = tcsscomment {CSS Comment}
Token = tcsscolor {CSS Color}
Token = tcssinteger {CSS Integer}
Token = tcssfloat {CSS Float}
Token = tcssresword {CSS Known Property}
Token = tcssproperty {CSS Unknown Property}
Token = tcssbracket {CSS Bracket}
Token = tcssselector {CSS Selector}
Token = tcssvalue {CSS Value}
Token = tcsssymbol {CSS Symbol}
Token = tcssonelinerule {CSS @import, charset, namespace}
Token = tcssembedrules {CSS @media, page, font-face}
Token = tcssimportant {CSS !important}
Token = tcssvariable {CSS Pre-processor Variable}
Token = tcssfunction {CSS Pre-processor Function}

// selectors
# Blanks have no rule: the parser's own step over unmatched words and
# blanks takes them fastest, as token 0.
@for scss scssnested: %S [a-zA-Z_\-][a-zA-Z0-9_\-]* %S tcssselector
@for scss scssnested: %S \.[a-zA-Z_\-][a-zA-Z0-9_\-]* %S tcssselector
@for scss scssnested: %S \#[a-zA-Z_\-][a-zA-Z0-9_\-]* %S tcssselector
@for scss scssnested: %S ::*[a-zA-Z_\-][a-zA-Z0-9_\-]* %S tcssselector
@for scss scssnested: %S \[[^\]]*\] %S tcssselector
@for scss scssnested: %S & %S tcssselector
@for scss scssnested: %S [,>+~*|] %S tcsssymbol
@for scss scssnested: %S [()] %S tcssbracket
@for scss scssnested: %S [0-9]+%* %S tcssinteger
@for scss scssnested: %S [0-9]+\.[0-9]+%* %S tcssfloat
@for scss scssnested: %S "[^"]*" %S tcssstring
@for scss scssnested: %S #39[^']*#39 %S tcssstring
@for a abbr article aside audio b blockquote body button canvas caption code dd details dialog div dl dt em fieldset figcaption figure footer form h1 h2 h3 h4 h5 h6 header hr html i iframe img input label legend li main nav ol option p picture pre section select small span strong sub summary sup svg table tbody td textarea tfoot th thead tr ul video: scss '%S' scss tcssselector
@for a abbr article aside audio b blockquote body button canvas caption code dd details dialog div dl dt em fieldset figcaption figure footer form h1 h2 h3 h4 h5 h6 header hr html i iframe img input label legend li main nav ol option p picture pre section select small span strong sub summary sup svg table tbody td textarea tfoot th thead tr ul video: scssnested '%S' scssnested tcssselector
scss \{ scssstyle tcssbracket SaveState
scss \} scss tcssbracket LoadState
scssnested \{ scssstyle tcssbracket
scssnested \} scssstyle tcssbracket LoadState
scssnested ; scssstyle tcsssymbol LoadState

// declarations
scssstyle [a-zA-Z_\-][a-zA-Z0-9_\-]* scssafterproperty tcssproperty
scssstyle \-\-[a-zA-Z0-9_\-]* scssafterproperty tcssvariable
scssstyle ; scssstyle tcsssymbol
scssstyle \} scssstyle tcssbracket LoadState
scssstyle [&.#35:\[>+~*] scssnested tcssselector SaveState
scssstyle [>+~] scssnested tcsssymbol SaveState
scssstyle [a-zA-Z][a-zA-Z0-9\-]*{?=[#32]*\{} scssnested tcssselector SaveState
scssstyle [a-zA-Z][a-zA-Z0-9\-]*{?=:[a-zA-Z\-]+[#32]*\{} scssnested tcssselector SaveState
scssafterproperty [a-zA-Z_\-][a-zA-Z0-9_\-]* scssafterproperty tcssproperty
scssafterproperty : scssvalue tcsssymbol
scssafterproperty ; scssstyle tcsssymbol
scssafterproperty \} scssstyle tcssbracket LoadState
scssafterproperty \{ scssstyle tcssbracket SaveState

// known properties; the loader puts the active profile's list here
//@@@CSS
@for accent-color align-content align-items align-self all animation animation-delay animation-direction animation-duration animation-fill-mode animation-iteration-count animation-name animation-play-state animation-timing-function appearance aspect-ratio backdrop-filter backface-visibility background background-attachment background-blend-mode background-clip background-color background-image background-origin background-position background-repeat background-size block-size border border-block border-bottom border-bottom-color border-bottom-left-radius border-bottom-right-radius border-bottom-style border-bottom-width border-collapse border-color border-image border-inline border-left border-left-color border-left-style border-left-width border-radius border-right border-right-color border-right-style border-right-width border-spacing border-style border-top border-top-color border-top-left-radius border-top-right-radius border-top-style border-top-width border-width bottom box-shadow box-sizing break-after break-before break-inside caption-side caret-color clear clip clip-path color color-scheme column-count column-gap column-rule column-span column-width columns contain container container-name container-type content content-visibility counter-increment counter-reset cursor direction display empty-cells filter flex flex-basis flex-direction flex-flow flex-grow flex-shrink flex-wrap float font font-family font-feature-settings font-kerning font-size font-stretch font-style font-variant font-variant-numeric font-weight gap grid grid-area grid-auto-columns grid-auto-flow grid-auto-rows grid-column grid-column-end grid-column-start grid-row grid-row-end grid-row-start grid-template grid-template-areas grid-template-columns grid-template-rows height hyphens image-rendering inline-size inset inset-block inset-inline isolation justify-content justify-items justify-self left letter-spacing line-height list-style list-style-image list-style-position list-style-type margin margin-block margin-bottom margin-inline margin-left margin-right margin-top mask max-block-size max-height max-inline-size max-width min-block-size min-height min-inline-size min-width mix-blend-mode object-fit object-position opacity order orphans outline outline-color outline-offset outline-style outline-width overflow overflow-wrap overflow-x overflow-y overscroll-behavior padding padding-block padding-bottom padding-inline padding-left padding-right padding-top page-break-after page-break-before page-break-inside perspective place-content place-items place-self pointer-events position quotes resize right rotate row-gap scale scroll-behavior scroll-margin scroll-padding scroll-snap-align scroll-snap-type scrollbar-color scrollbar-gutter scrollbar-width src tab-size table-layout text-align text-align-last text-decoration text-decoration-color text-decoration-line text-decoration-style text-emphasis text-indent text-overflow text-rendering text-shadow text-transform text-underline-offset text-wrap top touch-action transform transform-origin transform-style transition transition-delay transition-duration transition-property transition-timing-function translate unicode-bidi unicode-range user-select vertical-align visibility white-space widows width will-change word-break word-spacing word-wrap writing-mode z-index zoom: scssstyle '%S' scssafterproperty tcssresword
//CSS@@@

// values
scssvalue \- scssvalue tcsssymbol
scssvalue [a-zA-Z_][a-zA-Z0-9_\-]* scssvalue tcssvalue
scssvalue \-[a-zA-Z_\-][a-zA-Z0-9_\-]* scssvalue tcssvalue
scssvalue \-\-[a-zA-Z0-9_\-]* scssvalue tcssvariable
# A name right before "(" is a function, the language's own (calc, var,
# rect ...) and a pre-processor's (darken ...) alike: one token. Colour
# functions and url(), defined below, win over it. No function name is in a
# word list, since words are tried before patterns.
scssvalue [a-zA-Z_\-][a-zA-Z0-9_\-]*{?=\(} scssvalue tcssfunction
scssvalue [,/*+=] scssvalue tcsssymbol
scssvalue [:.] scssvalue tcsssymbol
scssvalue [()\[\]] scssvalue tcssbracket
# Numbers with their units. The plain integer comes last, so it is tried
# first; it gives way when a fraction follows.
scssvalue \.[0-9]+[a-zA-Z%]* scssvalue tcssfloat
scssvalue \-\.[0-9]+[a-zA-Z%]* scssvalue tcssfloat
scssvalue [0-9]+\.[0-9]+[a-zA-Z%]* scssvalue tcssfloat
scssvalue \-[0-9]+\.[0-9]+[a-zA-Z%]* scssvalue tcssfloat
scssvalue \+[0-9]+[a-zA-Z%]* scssvalue tcssinteger
scssvalue \-[0-9]+[a-zA-Z%]*{?!\.} scssvalue tcssinteger
scssvalue [0-9]+[a-zA-Z%]*{?!\.} scssvalue tcssinteger
scssvalue \#[0-9a-fA-F]+ scssvalue tcsscolor
scssvalue \![#32]*important scssvalue tcssimportant
scssvalue url\([^)"']*\) scssvalue tcssstring
scssvalue " scssvaluedq tcssstring
scssvalue #39 scssvaluesq tcssstring
scssvalue ; scssstyle tcsssymbol
scssvalue \} scssstyle tcssbracket LoadState
scssvalue \{ scssstyle tcssbracket SaveState
scssvaluedq [^"\\<]+ scssvaluedq tcssstring
scssvaluedq < scssvaluedq tcssstring
scssvaluedq \\. scssvaluedq tcssstring
scssvaluedq " scssvalue tcssstring
scssvaluedq $ scssvalue tcssstring
scssvaluesq [^'\\<]+ scssvaluesq tcssstring
scssvaluesq < scssvaluesq tcssstring
scssvaluesq \\. scssvaluesq tcssstring
scssvaluesq #39 scssvalue tcssstring
scssvaluesq $ scssvalue tcssstring

// colours: a whole colour function is one run, so its colour can be shown
@for rgb rgba hsl hsla hwb lab lch oklab oklch color: scssvalue %S\([^()]*\) scssvalue tcsscolor
scssvalue color-mix\([^()]*{\([^()]*\)[^()]*}*\) scssvalue tcsscolor
scssvalue light-dark\([^()]*{\([^()]*\)[^()]*}*\) scssvalue tcsscolor
@for aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru pink plum powderblue purple rebeccapurple red rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey snow springgreen steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen transparent currentcolor: scssvalue '%S' scssvalue tcsscolor
# Frequent keywords as words: a word is looked up faster than a pattern
# is matched.
@for auto none inherit initial unset revert normal bold bolder lighter italic oblique block inline inline-block inline-flex inline-grid flex grid contents table table-cell table-row list-item hidden visible scroll solid dashed dotted double groove ridge inset outset center left right top bottom middle baseline start end flex-start flex-end space-between space-around space-evenly stretch absolute relative fixed sticky static pointer default text move wait help not-allowed grab no-repeat repeat-x repeat-y cover contain fill ease ease-in ease-out ease-in-out linear infinite alternate forwards backwards both row column row-reverse column-reverse wrap nowrap uppercase lowercase capitalize underline line-through overline break-word pre pre-wrap pre-line ellipsis border-box content-box padding-box serif sans-serif monospace cursive fantasy system-ui screen print and not only or max-content min-content collapse separate dense thin medium thick larger smaller small large x-large xx-large x-small xx-small: scssvalue '%S' scssvalue tcssvalue
@for screen print all and not only or min-width max-width width height min-height max-height orientation aspect-ratio resolution prefers-color-scheme prefers-reduced-motion hover pointer any-hover display grid flex dark light landscape portrait from to inline-size block-size: scssatrule '%S' scssatrule tcssvalue

// at-rules
@for scss scssnested scssstyle: %S @[a-zA-Z_\-][a-zA-Z0-9_\-]* scssatdecl tcssembedrules SaveState
@for media supports container layer document scope starting-style keyframes -webkit-keyframes: scss @%S{?![a-zA-Z0-9_\-]} scssatrule tcssembedrules SaveState
@for font-face page property counter-style font-feature-values font-palette-values viewport: scss @%S{?![a-zA-Z0-9_\-]} scssatdecl tcssembedrules SaveState
@for import charset namespace: scss @%S{?![a-zA-Z0-9_\-]} scssatrule tcssonelinerule SaveState
@for scssatrule scssatdecl: %S [a-zA-Z_\-][a-zA-Z0-9_\-]* %S tcssvalue
@for scssatrule scssatdecl: %S [a-zA-Z_\-][a-zA-Z0-9_\-]*{?=\(} %S tcssfunction
@for scssatrule scssatdecl: %S [0-9]+[a-zA-Z%]* %S tcssinteger
@for scssatrule scssatdecl: %S [0-9]*\.[0-9]+[a-zA-Z%]* %S tcssfloat
@for scssatrule scssatdecl: %S [,:/<>=.*+] %S tcsssymbol
@for scssatrule scssatdecl: %S [()\[\]] %S tcssbracket
@for scssatrule scssatdecl: %S "[^"]*" %S tcssstring
@for scssatrule scssatdecl: %S #39[^']*#39 %S tcssstring
@for scssatrule scssatdecl: %S url\([^)"']*\) %S tcssstring
@for scssatrule scssatdecl: %S ; %S tcsssymbol LoadState
@for scssatrule scssatdecl: %S \} %S tcssbracket LoadState
scssatrule \{ scss tcssbracket
scssatdecl \{ scssstyle tcssbracket

// comments
@for scss scssnested scssstyle scssafterproperty scssvalue scssatrule scssatdecl: %S /\* scsscomment tcsscomment SaveState
scsscomment [^*<]+ scsscomment tcsscomment
scsscomment [*<] scsscomment tcsscomment
scsscomment \*/ scsscomment tcsscomment LoadState
