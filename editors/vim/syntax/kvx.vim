" FORTRAN's fixed-form highlighting, and the lines and marks that kalvo itself acts on:
" a line beginning with *: is dropped, a ; starts a new statement line, a % breaks the
" line. Marks inside strings and comments are left as FORTRAN shows them.
if exists('b:current_syntax')
  finish
endif
let b:fortran_fixed_source = 1
runtime! syntax/fortran.vim
unlet! b:current_syntax

" Defined after FORTRAN's comment line, so that it wins where both begin.
syntax match kvxDropped "^\*:.*$"
syntax match kvxSplit "[;%]"

highlight default link kvxDropped PreProc
highlight default link kvxSplit Special

let b:current_syntax = 'kvx'
