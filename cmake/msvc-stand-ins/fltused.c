/* The compiler references _fltused from every object that uses floating
   point; Microsoft's C runtime library defines it, Wine's import libraries
   do not. Its value is never read. */
int _fltused = 0;
