-- Database-side fills of keys and dates.

-- One before-insert fill for every table whose keys and dates the database
-- gives: the arguments are pairs of a column and what a NULL there becomes
-- ('now', 'today', the name of a GEN_ sequence, or a constant).
CREATE OR REPLACE FUNCTION fill_row_defaults() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    cur jsonb := to_jsonb(NEW);
    fill jsonb := '{}';
    col text;
    how text;
    i int := 0;
BEGIN
    WHILE i < TG_NARGS LOOP
        col := lower(TG_ARGV[i]);
        how := TG_ARGV[i + 1];
        IF jsonb_typeof(cur -> col) IS NULL OR jsonb_typeof(cur -> col) = 'null' THEN
            fill := fill || jsonb_build_object(col,
                CASE
                    WHEN how = 'now' THEN to_jsonb(localtimestamp)
                    WHEN how = 'today' THEN to_jsonb(current_date)
                    WHEN lower(how) LIKE 'gen\_%' THEN to_jsonb(nextval(lower(how)))
                    ELSE to_jsonb(how)
                END);
        END IF;
        i := i + 2;
    END LOOP;
    IF fill <> '{}' THEN
        NEW := jsonb_populate_record(NEW, fill);
    END IF;
    RETURN NEW;
END $$;

-- A key left out comes from the sequence; a key given is kept, and the sequence draws
-- one value and is moved on to the key when it stands below it, so later drawn keys
-- never meet it (an explicit key uses up one value). Arguments: the key column and the
-- sequence.
CREATE OR REPLACE FUNCTION draw_then_pass_key() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    col text := lower(TG_ARGV[0]);
    seq text := lower(TG_ARGV[1]);
    given bigint := (to_jsonb(NEW) ->> col)::bigint;
BEGIN
    IF given IS NULL THEN
        NEW := jsonb_populate_record(NEW, jsonb_build_object(col, nextval(seq)));
    ELSIF nextval(seq) < given THEN
        PERFORM setval(seq, given);
    END IF;
    RETURN NEW;
END $$;
