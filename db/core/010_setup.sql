-- Password hashes are made and checked on the server with crypt() and gen_salt().
CREATE EXTENSION IF NOT EXISTS pgcrypto;

-- Adds a named constraint unless the table already has one of that name.
-- Lives in pg_temp, so it is gone when the installing session ends.
CREATE OR REPLACE PROCEDURE pg_temp.add_constraint(tbl text, con text, def text)
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_constraint
                   WHERE conrelid = tbl::regclass AND conname = lower(con)) THEN
        EXECUTE 'ALTER TABLE ' || tbl || ' ADD CONSTRAINT ' || con || ' ' || def;
    END IF;
END;
$$;
