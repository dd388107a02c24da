-- Core tables of the application (users, rights, settings, sessions, audit).
-- Every file can run again over an installed database without changing it.
\ir 010_setup.sql
\ir 020_sequences.sql
\ir 030_tables.sql
\ir 040_indexes.sql
\ir 050_triggers.sql
\ir 060_seeds.sql
\ir 070_foreign_keys.sql
