" kalvo.syn: a line beginning with * is a comment; every other line is a definition
" /target/synonym/ whose first character is the delimiter.
if exists('b:current_syntax')
  finish
endif

syntax match kalvosynComment "^\*.*$"
syntax match kalvosynTarget "^\([^*]\)\zs.\{-}\ze\1"
syntax match kalvosynSynonym "\%(^\([^*]\).\{-}\1\)\@<=.\{-}\ze\1"

highlight default link kalvosynComment Comment
highlight default link kalvosynTarget Identifier
highlight default link kalvosynSynonym String

let b:current_syntax = 'kalvosyn'
