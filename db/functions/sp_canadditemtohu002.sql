-- Whether a line of an item may be moved into a handling unit. This is the
-- site's own rule; the standard one allows every item. A first column of 0
-- refuses, and the second column is then the refusal text.
CREATE OR REPLACE FUNCTION sp_canadditemtohu002(ihuid integer, iitemid integer)
RETURNS TABLE (oresult integer, omessage varchar(255))
LANGUAGE plpgsql
AS $$
BEGIN
    oresult := 1;
    omessage := '';
    RETURN NEXT;
END
$$;
