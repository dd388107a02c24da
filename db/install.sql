-- Builds a complete site database from an empty one; safe to run again over
-- an installed database.  psql -v ON_ERROR_STOP=1 -f db/install.sql
\set ON_ERROR_STOP 1
SET client_min_messages = warning;
\ir core/install.sql
\ir site/install.sql
