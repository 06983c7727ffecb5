" FORTRAN's indenting, in fixed form.
if exists('b:did_indent')
  finish
endif
let b:fortran_fixed_source = 1
runtime! indent/fortran.vim
